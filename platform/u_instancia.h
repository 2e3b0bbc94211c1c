#pragma once
#include <string>

// Single-instance guard: true when another process already holds the lock
// named `nome` (the executable's base name). The first instance keeps the
// lock until it ends; the system releases it with the process, even after a
// crash, so a stale lock never blocks a restart.
bool ja_executando(const std::string& nome);
