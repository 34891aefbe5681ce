/// <reference types="node" />
import { EventEmitter } from 'node:events';
import { ChildProcess } from 'node:child_process';

/** A window or process handle as window_bridge prints it: 16 upper-case hexadecimal digits. */
export type HandleText = string;

// ---- window_bridge ----

export interface WindowRecord {
  hwnd: HandleText;
  title: string;
  className: string;
  processId: number;
}

export interface ThreadProcessRecord {
  threadId: number;
  processId: number;
}

export declare class ProcessManager {
  constructor();
  enumWindows(): WindowRecord[];
  showWindow(hwnd: HandleText, cmd: number): boolean;
  isWindow(hwnd: HandleText): boolean;
  isWindowVisible(hwnd: HandleText): boolean;
  isHungAppWindow(hwnd: HandleText): boolean;
  getWindowText(hwnd: HandleText): string;
  getClassName(hwnd: HandleText): string;
  getWindowThreadProcessId(hwnd: HandleText): ThreadProcessRecord;
  getExecutablePath(pid: number): string;
  getWindowLongPtr(hwnd: HandleText, index: number): number;
  getWindow(hwnd: HandleText, relation: number): HandleText | null;
  openProcess(access: number, inherit: boolean, pid: number): HandleText | null;
  closeHandle(handle: HandleText): boolean;
  queryFullProcessImageName(handle: HandleText, flags: number): string;
}

export interface WindowsAddon {
  ProcessManager: typeof ProcessManager;
}

// ---- volume_bridge ----

export interface AudioAddon {
  /** True when audio services are ready. Writes "[AUDIO-NATIVE] " trace lines to standard output. */
  initializeAudio(): boolean;
  /** Releases everything; call before retrying initializeAudio. */
  cleanupAudio(): void;
  /** True if at least one audio session of the process took the change. */
  muteProcess(pid: number, mute: boolean): boolean;
  /** True if the process owns a session on an active playback device. */
  hasActiveAudioSession(pid: number): boolean;
}

/** window_bridge for this platform, loaded on first use. Throws when no prebuilt addon fits. */
export declare const windows: WindowsAddon;
/** volume_bridge for this platform, loaded on first use. Throws when no prebuilt addon fits. */
export declare const audio: AudioAddon;
/** Absolute path of action_agent for this platform (inside app.asar.unpacked when packed by Electron). */
export declare const agentPath: string;

// ---- handles ----

/** The agent's decimal text of a handle in addon form. Throws TypeError for anything else. */
export declare function toAgentHandle(addonText: HandleText): string;
/** The addon form (16 hexadecimal digits) of the agent's decimal text. Throws TypeError for anything else. */
export declare function fromAgentHandle(decimalText: string): HandleText;

// ---- requests ----

export type PriorityMode = 'high' | 'realtime' | 'above' | 'below' | 'normal';

export interface WindowRequest {
  action: 'hide-window' | 'show-window';
  hwnds: HandleText[];
}

export interface KillRequest {
  action: 'kill-process';
  pid: number;
}

export interface PriorityRequest {
  action: 'set-priority';
  pid: number;
  mode: PriorityMode;
}

export interface AutostartRequest {
  action: 'set-autostart';
  enable: boolean;
  exePath: string;
  /** Appended after the quoted path and one space, as given. */
  args?: string;
  /** Name of the entry; the agent's default when left out. */
  name?: string;
}

export type AgentRequest = WindowRequest | KillRequest | PriorityRequest | AutostartRequest;

/** The exact bytes of the request document. Throws TypeError for a value the agent cannot carry. */
export declare function encodeRequest(request: AgentRequest): Buffer;

// ---- results ----

export type ResultCode =
  | 'INVALID_ARGS'
  | 'HIDE_FAILED'
  | 'SHOW_FAILED'
  | 'NOT_IMPLEMENTED'
  | 'ELEVATION_REQUIRED'
  | 'KILL_FAILED'
  | 'PRIORITY_FAILED'
  | 'REGISTRY_ERROR'
  | 'UNKNOWN_ACTION';

export interface SuccessResult {
  success: true;
}

export interface ErrorResult {
  success: false;
  code: Exclude<ResultCode, 'HIDE_FAILED' | 'SHOW_FAILED'>;
  message: string;
}

export interface FailedListResult {
  success: false;
  code: 'HIDE_FAILED' | 'SHOW_FAILED';
  /** The handles that did not end in the wanted state, as the request gave them. */
  failed: HandleText[];
}

export type AgentResult = SuccessResult | ErrorResult | FailedListResult;

// ---- launching ----

/**
 * 'direct': a child process without a shell or console window.
 * 'elevated' (Windows): through the RunAs verb; a refused prompt rejects with code 'ELEVATION_CANCELLED'.
 * A function: the host's own launcher.
 */
export type Launch = 'direct' | 'elevated' | ((file: string, args: string[]) => ChildProcess | { pid: number });

/** Errors of this package carry one of these codes. */
export type AgentErrorCode =
  | 'ERR_NO_PREBUILD'
  | 'ERR_AGENT_NO_RESULT'
  | 'ERR_AGENT_BAD_RESULT'
  | 'ERR_AGENT_ENDED'
  | 'ERR_SERVER_CLOSED'
  | 'ETIMEDOUT'
  | 'ABORT_ERR'
  | 'ELEVATION_CANCELLED'
  | 'ELEVATION_FAILED';

export interface AgentError extends Error {
  code: AgentErrorCode;
  /** The agent's exit code where it is known (null when it is not). */
  exitCode?: number | null;
}

export interface RunAgentOptions {
  /** The agent is ended and the promise rejects after this long. No limit when left out. */
  timeoutMs?: number;
  launch?: Launch;
  /** Aborting ends the agent and rejects. */
  signal?: AbortSignal;
}

/** One request in a one-shot agent run. */
export declare function runAgent(request: AgentRequest, options?: RunAgentOptions): Promise<AgentResult>;

// ---- server ----

export interface AgentServerOptions {
  /** The folder to serve; made if missing and kept at close. A private one is made (and removed) when left out. */
  folder?: string;
  launch?: Launch;
  /** How long the agent has to write "ready": 15000 ms, or 120000 ms when elevated. */
  readyTimeoutMs?: number;
  /** Start a new agent on the next send after the agent ended with exit code 0 by itself (default true). */
  restart?: boolean;
}

export interface SendOptions {
  /** 30000 ms when left out. */
  timeoutMs?: number;
}

export interface CloseOptions {
  /** How long the agent has to quit before it is ended (10000 ms when left out). */
  timeoutMs?: number;
}

export declare class AgentServer extends EventEmitter {
  /** Starts an agent serving the folder and waits until it is ready. */
  static start(options?: AgentServerOptions): Promise<AgentServer>;
  /** The served folder. */
  readonly folder: string;
  /** The current agent's process id. */
  readonly pid: number | null;
  send(request: AgentRequest, options?: SendOptions): Promise<AgentResult>;
  /** Sends "quit", waits for the agent's end and removes the folder if the package made it. */
  close(options?: CloseOptions): Promise<void>;
  /** The agent ended; code is its exit code, or null when unknown. */
  on(event: 'exit', listener: (code: number | null) => void): this;
  once(event: 'exit', listener: (code: number | null) => void): this;
  off(event: 'exit', listener: (code: number | null) => void): this;
}
