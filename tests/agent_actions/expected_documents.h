/*
 * Holds the exact JSON documents the agent's actions are expected to write as result files, one
 * constant per outcome. Each failure pairs success false with an error code and a message. Tests
 * compare an action's document with these byte for byte, so any change to spacing, key order or
 * wording must match the agent. Messages with non-ASCII letters are spelled as escaped UTF-8 bytes
 * in ordinary literals, and ASCII-only ones use raw literals.
 */
#pragma once
// The result documents the actions answer with, byte for byte, as the host
// reads them (messages in UTF-8).
#include <string>

namespace expected {

// The tests also compare a document with this constant to decide the expected return: 0 for this
// document and 1 for any other.
inline const std::string kSuccess = R"({"success":true})";

inline const std::string kNoHandle = R"({"success":false,"code":"INVALID_ARGS","message":"hwnd ausente"})";

inline const std::string kKillArgs =
    R"({"success":false,"code":"INVALID_ARGS","message":"pid ou processName requerido"})";
inline const std::string kKillByName =
    "{\"success\":false,\"code\":\"NOT_IMPLEMENTED\",\"message\":\"kill by processName n\xC3\xA3o implementado\"}";
inline const std::string kKillRefused =
    R"({"success":false,"code":"ELEVATION_REQUIRED","message":"Programa precisa de direitos administrativos para terminar o processo"})";
inline const std::string kKillFailed =
    R"({"success":false,"code":"KILL_FAILED","message":"Falha ao terminar processo"})";

inline const std::string kPriorityArgs =
    "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"pid e mode s\xC3\xA3o necess\xC3\xA1rios\"}";
// Adjacent literals join with nothing between them, so the space before the break belongs to the
// first piece.
inline const std::string kPriorityRefused =
    "{\"success\":false,\"code\":\"ELEVATION_REQUIRED\",\"message\":\"Necess\xC3\xA1rio eleva\xC3\xA7\xC3\xA3o para "
    "priorizar processo\"}";
inline const std::string kPriorityFailed =
    R"({"success":false,"code":"PRIORITY_FAILED","message":"Falha ao ajustar prioridade"})";

inline const std::string kAutostartArgs =
    "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"enable e exePath s\xC3\xA3o necess\xC3\xA1rios\"}";
inline const std::string kRunKeyOpenFailed =
    "{\"success\":false,\"code\":\"REGISTRY_ERROR\",\"message\":\"Falha ao abrir a chave de "
    "inicializa\xC3\xA7\xC3\xA3o\"}";
inline const std::string kRunKeyWriteFailed =
    "{\"success\":false,\"code\":\"REGISTRY_ERROR\",\"message\":\"Falha ao gravar chave de "
    "inicializa\xC3\xA7\xC3\xA3o\"}";
inline const std::string kRunKeyRemoveFailed =
    "{\"success\":false,\"code\":\"REGISTRY_ERROR\",\"message\":\"Falha ao remover chave de "
    "inicializa\xC3\xA7\xC3\xA3o\"}";

}  // namespace expected
