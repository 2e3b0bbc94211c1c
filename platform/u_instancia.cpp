#include "platform/u_instancia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {
std::string pasta_travas() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && *run && access(run, W_OK) == 0) return run;
    return "/tmp";
}
}  // namespace

bool ja_executando(const std::string& nome) {
    const std::string caminho = pasta_travas() + "/" + nome + ".instancia.lock";
    // A link planted under the lock's name is never followed (the folder
    // may be the shared /tmp).
    const int fd = open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock that cannot even be created counts as "not running", as the
    // guard must never keep the only instance from starting.
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return true;
    }
    // The descriptor stays open, holding the lock for the process's life.
    return false;
}
