'use strict';
// The trace lines initializeAudio writes on Linux, as the README lists them.
const { line } = require('../audio/audio_host.js');

const ALREADY = [line('initialize() called'), line('Audio already initialized')];

// Up to the failed connection; why it failed is the server's text.
const failedConnection = (why) => [
  line('initialize() called'),
  line('Main loop created'),
  line(`pa_context_connect result: ${why}`),
  line('Failed to connect to the sound server'),
];

const NO_SERVER = failedConnection('Connection refused');

// Connected, but the server names no default sink.
const noDefaultSink = [
  line('initialize() called'),
  line('Main loop created'),
  line('pa_context_connect result: OK'),
  line('Connected to the sound server'),
  line('pa_context_get_server_info result: No such entity'),
  line('Failed to get default sink'),
];

// All the way to the default sink, named sink.
const readyTrace = (sink) => [
  line('initialize() called'),
  line('Main loop created'),
  line('pa_context_connect result: OK'),
  line('Connected to the sound server'),
  line('pa_context_get_server_info result: OK'),
  line(`Default sink: ${sink}`),
  line('pa_context_get_sink_info_by_name result: OK'),
  line('initialize() returning: true'),
];

module.exports = { ALREADY, NO_SERVER, failedConnection, noDefaultSink, readyTrace };
