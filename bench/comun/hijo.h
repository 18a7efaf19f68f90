#pragma once
// Runs this same benchmark program again for one measurement, so each reading has its own
// process and its own peak memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Hijo {
    QList<QByteArray> palabras;  // what the child printed, split at the spaces
    long picoKb = 0;             // its peak resident memory; 0 when it could not be waited on
    bool termino = false;        // it ran and exited with 0
};

// `argumentos` includes the program's name; the child's standard output goes to `salida`.
// `programa`: another program to run instead, by its path.
inline Hijo CorreHijo(const std::vector<std::string>& argumentos, const std::string& salida,
                      const char* programa = "/proc/self/exe") {
    Hijo h;
    std::vector<char*> args;
    for (const std::string& a : argumentos) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, programa, &acciones, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) return h;
    int estado = 0;
    rusage uso{};
    if (wait4(pid, &estado, 0, &uso) != pid) return h;
    h.picoKb = uso.ru_maxrss;
    QFile f(QString::fromStdString(salida));
    if (!f.open(QIODevice::ReadOnly)) return h;
    h.palabras = f.readAll().trimmed().split(' ');
    h.termino = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    return h;
}

}  // namespace bench
