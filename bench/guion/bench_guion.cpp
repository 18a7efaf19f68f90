// Runs a generated script of INSERT statements in GO-separated batches through the script
// runner into a fresh SQLite file, and the same statements through the sqlite3 shell; once
// inside one BEGIN/COMMIT TRANSACTION pair and once without. Prints the times and ratios
// (best of three inside the transaction; without it, one round). The same batches sent straight
// to the data layer's connection show what the runner itself adds. Then the peak memory of the
// runner, each in a process of its own, against the script's size and the sqlite3 shell's.
// Usage: bench_guion [statements] [per batch]   (default 100000 and 100; 130000 make 15 MB)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/comun/hijo.h"
#include "foundation/data/db_dll.h"
#include "foundation/scripts/ejecutar.h"
#include "platform/proceso.h"

namespace {

// The runner's script (GO lines) and the shell's (";" ends) for the same statements.
void Genera(long n, long lote, bool transaccion, QByteArray& guion, QByteArray& shell) {
    guion.clear();
    shell.clear();
    if (transaccion) {
        guion += "BEGIN TRANSACTION\r\nGO\r\n";
        shell += "BEGIN TRANSACTION;\n";
    }
    for (long i = 1; i <= n; ++i) {
        const QByteArray s = "INSERT INTO ARTICULOS (ID, CODIGO, DESCRIPCION, PRECIO) VALUES (" +
                             QByteArray::number(i) + ", 'A" + QByteArray::number(i) + "', 'Artículo de prueba " +
                             QByteArray::number(i) + "', " + QByteArray::number(double(i % 1000) / 10.0) + ")";
        guion += s + ";\r\n";  // SQLite needs the ";" between statements of a batch
        shell += s + ";\n";
        if (i % lote == 0) guion += "GO\r\n";
    }
    if (transaccion) {
        guion += "GO\r\nCOMMIT TRANSACTION\r\nGO\r\n";
        shell += "COMMIT TRANSACTION;\n";
    }
}

const char* kTabla =
    "CREATE TABLE ARTICULOS (ID INTEGER PRIMARY KEY, CODIGO VARCHAR(20), DESCRIPCION VARCHAR(60), PRECIO FLOAT);\n";

// The runner's batches as it sends them (GO lines dropped), for timing the data layer alone.
QStringList Lotes(const QByteArray& guion) {
    QStringList lotes{QString()};
    for (const QByteArray& l : guion.split('\n')) {
        const QByteArray t = l.trimmed();
        if (t == "GO")
            lotes << QString();
        else if (!t.isEmpty())
            lotes.last() += QString::fromUtf8(l) + u'\n';
    }
    return lotes;
}

bool Escribe(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

bool CreaBase(const QString& sqlite3, const QString& base) {
    QFile::remove(base);
    return plataforma::EjecutaYEspera(sqlite3, {base, QString::fromLatin1(kTabla)}).exito();
}

long Filas(const QString& sqlite3, const QString& base) {
    const auto r = plataforma::EjecutaYEspera(sqlite3, {base, QStringLiteral("SELECT count(*) FROM ARTICULOS;")});
    return r.salida.trimmed().toLong();
}

// The peak resident memory of this process since its program started, in KB. (A child's peak
// as its parent's wait reports it also counts the parent's memory it was started from.)
long PicoPropioKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Child: runs the script into the file; prints the rows written and its own peak.
int CorreGuion(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gModoEjecucion = QStringLiteral("Automatica");
    const QString base = QString::fromLocal8Bit(argv[3]);
    gDB().OpenServerADODB(false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base, false,
                          false);
    if (!gDB().gOpenFlag) return 1;
    bool permitido = false, modo = false;
    Ejecutar(QString::fromLocal8Bit(argv[2]), nullptr, {}, permitido, modo);
    int32_t n = 0;
    const auto rs = gDB().gCnn().Execute(QStringLiteral("SELECT count(*) FROM ARTICULOS"), &n);
    std::printf("%lld %ld\n", rs->Fields(0).Value().toLongLong(), PicoPropioKb());
    return 0;
}

// Child: runs the sqlite3 shell on the script from this small process; prints the shell's peak.
int CorreShell(char** argv) {
    const bench::Hijo h = bench::CorreHijo({"sqlite3", argv[3], std::string(".read ") + argv[4]}, "/dev/null", argv[2]);
    if (!h.termino) return 1;
    std::printf("%ld\n", h.picoKb);
    return 0;
}

double Mb(long kb) { return kb / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "guion") == 0) return CorreGuion(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "shell") == 0) return CorreShell(argv);
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const long lote = argc > 2 ? std::atol(argv[2]) : 100;
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::fprintf(stderr, "sqlite3 not found\n");
        return 1;
    }
    QTemporaryDir dir;
    qputenv("TEMP", QFile::encodeName(dir.path()));
    gModoEjecucion = QStringLiteral("Automatica");
    const QString base = dir.filePath(QStringLiteral("bench.db"));
    std::printf("%ld INSERT statements, %ld per GO batch\n", n, lote);
    std::printf("%-18s %11s %11s %11s %8s %8s\n", "", "runner (s)", "layer (s)", "sqlite3 (s)", "runner/", "layer/");
    std::printf("%-18s %11s %11s %11s %8s %8s\n", "", "", "", "", "sqlite3", "sqlite3");
    const bool soloTransaccion = qEnvironmentVariableIsSet("BENCH_SOLO_TRANSACCION");
    for (const bool transaccion : {true, false}) {
        if (!transaccion && soloTransaccion) break;
        // Without a transaction every statement waits for the disk: one round is enough.
        const int vueltas = transaccion ? 3 : 1;
        QByteArray guion, shell;
        Genera(n, lote, transaccion, guion, shell);
        const QString rutaGuion = dir.filePath(QStringLiteral("guion.sql"));
        const QString rutaShell = dir.filePath(QStringLiteral("shell.sql"));
        if (!Escribe(rutaGuion, guion) || !Escribe(rutaShell, shell)) return 1;
        double mejorGuion = 1e30, mejorShell = 1e30, mejorCapa = 1e30;
        const QStringList lotes = Lotes(guion);
        for (int vuelta = 0; vuelta < vueltas; ++vuelta) {
            if (!CreaBase(sqlite3, base)) return 1;
            {
                gDB().OpenServerADODB(false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base,
                                      false, false);
                if (!gDB().gOpenFlag) return 1;
                bool permitido = false, modo = false;
                QElapsedTimer t;
                t.start();
                Ejecutar(rutaGuion, nullptr, {}, permitido, modo);
                mejorGuion = std::min(mejorGuion, t.nsecsElapsed() / 1e9);
                LiberaBasesGlobales();
            }
            if (Filas(sqlite3, base) != n) {
                std::fprintf(stderr, "runner wrote %ld rows\n", Filas(sqlite3, base));
                for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("Script*.TXT")})) {
                    QFile l(dir.filePath(f));
                    if (l.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", l.read(2000).constData());
                }
                return 1;
            }
            if (!CreaBase(sqlite3, base)) return 1;
            {
                gDB().OpenServerADODB(false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base,
                                      false, false);
                QElapsedTimer t;
                t.start();
                for (const QString& l : lotes)
                    if (!l.isEmpty()) gDB().gCnn().Execute(l);
                mejorCapa = std::min(mejorCapa, t.nsecsElapsed() / 1e9);
                LiberaBasesGlobales();
            }
            if (Filas(sqlite3, base) != n) return 1;
            if (!CreaBase(sqlite3, base)) return 1;
            QElapsedTimer t;
            t.start();
            if (!plataforma::EjecutaYEspera(sqlite3, {base, QStringLiteral(".read ") + rutaShell}).exito()) return 1;
            mejorShell = std::min(mejorShell, t.nsecsElapsed() / 1e9);
            if (Filas(sqlite3, base) != n) return 1;
        }
        std::printf("%-18s %11.3f %11.3f %11.3f %8.2f %8.2f\n", transaccion ? "one transaction" : "autocommit",
                    mejorGuion, mejorCapa, mejorShell, mejorGuion / mejorShell, mejorCapa / mejorShell);
        std::fflush(stdout);
        if (!transaccion) continue;
        // Memory: each in its own process, so that its peak is its own.
        const std::string salida = QFile::encodeName(dir.filePath(QStringLiteral("salida.txt"))).toStdString();
        const std::string ruta = QFile::encodeName(rutaGuion).toStdString();
        const std::string archivoBase = QFile::encodeName(base).toStdString();
        if (!CreaBase(sqlite3, base)) return 1;
        const bench::Hijo runner = bench::CorreHijo({"bench_guion", "guion", ruta, archivoBase}, salida);
        if (!runner.termino || runner.palabras.value(0).toLong() != n) {
            std::fprintf(stderr, "the runner's child failed\n");
            return 1;
        }
        if (!CreaBase(sqlite3, base)) return 1;
        const bench::Hijo hijoShell =
            bench::CorreHijo({"bench_guion", "shell", QFile::encodeName(sqlite3).toStdString(), archivoBase,
                              QFile::encodeName(rutaShell).toStdString()},
                             salida);
        if (!hijoShell.termino || Filas(sqlite3, base) != n) return 1;
        const double mb = guion.size() / (1024.0 * 1024.0);
        std::printf("peak memory, %.1f MB script: runner %.1f MB (limit 2 x size + 30 = %.1f MB), sqlite3 %.1f MB\n",
                    mb, Mb(runner.palabras.value(1).toLong()), 2 * mb + 30, Mb(hijoShell.palabras.value(0).toLong()));
        std::fflush(stdout);
    }
    return 0;
}
