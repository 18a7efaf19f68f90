// Runs a generated script of INSERT statements inside one BEGIN/COMMIT TRANSACTION pair through
// the script runner into a fresh SQLite file, and the same statements through the sqlite3 shell,
// in three layouts: one statement per GO batch, 100 per batch, and the whole script as one batch.
// The same batches sent straight to the data layer's connection show what the runner itself adds.
// Rounds are interleaved (runner, layer, shell); each round's times and ratios are printed, then
// the medians with their ranges. Then the peak memory of the runner, in a process of its own,
// against the script's size, and the sqlite3 shell's own peak, read by the shell from its own
// status at the end of its run (a child's peak as its parent's wait reports it counts the memory
// of the process it was started from).
// Usage: bench_guion [statements] [rounds] [autocommit]   (default 130000 and 5; 130000 make
// 15 MB). "autocommit" adds one round of 100 per batch without the transaction, which waits for
// the disk at every statement.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

double Mb(long kb) { return kb / 1024.0; }

struct Tiempos {
    double guion = 0, capa = 0, shell = 0;
};

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median [lowest-highest]"
std::string Resumen(const std::vector<double>& v, const char* formato) {
    char b[96];
    const auto [menor, mayor] = std::minmax_element(v.begin(), v.end());
    const std::string f = std::string(formato) + " [" + formato + "-" + formato + "]";
    std::snprintf(b, sizeof b, f.c_str(), Mediana(v), *menor, *mayor);
    return b;
}

const char* NombreLote(long lote) { return lote == 0 ? "whole script" : lote == 1 ? "1 per batch" : nullptr; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "guion") == 0) return CorreGuion(argc, argv);
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 130000;
    const int vueltas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool autocommit = argc > 3 && std::strcmp(argv[3], "autocommit") == 0;
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::fprintf(stderr, "sqlite3 not found\n");
        return 1;
    }
    QTemporaryDir dir;
    qputenv("TEMP", QFile::encodeName(dir.path()));
    gModoEjecucion = QStringLiteral("Automatica");
    const QString base = dir.filePath(QStringLiteral("bench.db"));
    const QString rutaGuion = dir.filePath(QStringLiteral("guion.sql"));
    const QString rutaShell = dir.filePath(QStringLiteral("shell.sql"));
    const auto abre = [&] {
        gDB().OpenServerADODB(false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base, false,
                              false);
        return gDB().gOpenFlag;
    };
    // One round of the three, in this order; false when one of them did not write every row.
    const auto ronda = [&](const QStringList& lotes, Tiempos& t) {
        if (!CreaBase(sqlite3, base) || !abre()) return false;
        {
            bool permitido = false, modo = false;
            QElapsedTimer reloj;
            reloj.start();
            Ejecutar(rutaGuion, nullptr, {}, permitido, modo);
            t.guion = reloj.nsecsElapsed() / 1e9;
            LiberaBasesGlobales();
        }
        if (const long f = Filas(sqlite3, base); f != n) {
            std::fprintf(stderr, "runner wrote %ld rows\n", f);
            for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("Script*.TXT")})) {
                QFile l(dir.filePath(f));
                if (l.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", l.read(2000).constData());
            }
            return false;
        }
        if (!CreaBase(sqlite3, base) || !abre()) return false;
        {
            QElapsedTimer reloj;
            reloj.start();
            for (const QString& l : lotes)
                if (!l.isEmpty()) gDB().gCnn().Execute(l);
            t.capa = reloj.nsecsElapsed() / 1e9;
            LiberaBasesGlobales();
        }
        if (Filas(sqlite3, base) != n) return false;
        if (!CreaBase(sqlite3, base)) return false;
        QElapsedTimer reloj;
        reloj.start();
        if (!plataforma::EjecutaYEspera(sqlite3, {base, QStringLiteral(".read ") + rutaShell}).exito()) return false;
        t.shell = reloj.nsecsElapsed() / 1e9;
        return Filas(sqlite3, base) == n;
    };
    std::printf("%ld INSERT statements, %d interleaved rounds per layout\n", n, vueltas);
    struct Capa {
        long lote;
        bool transaccion;
    };
    std::vector<Capa> capas = {{1, true}, {100, true}, {0, true}};
    if (autocommit) capas.push_back({100, false});
    for (const Capa& c : capas) {
        QByteArray guion, shell;
        Genera(n, c.lote == 0 ? n + 1 : c.lote, c.transaccion, guion, shell);
        if (!Escribe(rutaGuion, guion) || !Escribe(rutaShell, shell)) return 1;
        const QStringList lotes = Lotes(guion);
        const char* nombre = NombreLote(c.lote);
        char titulo[64];
        std::snprintf(titulo, sizeof titulo, "%ld per batch", c.lote);
        std::printf("\n%s, %s\n", nombre ? nombre : titulo, c.transaccion ? "one transaction" : "autocommit");
        std::printf("%-8s %11s %11s %11s %9s %9s\n", "round", "runner (s)", "layer (s)", "sqlite3 (s)", "runner/",
                    "layer/");
        std::printf("%-8s %11s %11s %11s %9s %9s\n", "", "", "", "", "sqlite3", "sqlite3");
        std::vector<double> guiones, capasT, shells, razonGuion, razonCapa;
        const int rondas = c.transaccion ? vueltas : 1;
        for (int r = 1; r <= rondas; ++r) {
            Tiempos t;
            if (!ronda(lotes, t)) return 1;
            guiones.push_back(t.guion);
            capasT.push_back(t.capa);
            shells.push_back(t.shell);
            razonGuion.push_back(t.guion / t.shell);
            razonCapa.push_back(t.capa / t.shell);
            std::printf("%-8d %11.3f %11.3f %11.3f %9.2f %9.2f\n", r, t.guion, t.capa, t.shell, razonGuion.back(),
                        razonCapa.back());
            std::fflush(stdout);
        }
        std::printf("median [range]: runner %s s, layer %s s, sqlite3 %s s\n", Resumen(guiones, "%.3f").c_str(),
                    Resumen(capasT, "%.3f").c_str(), Resumen(shells, "%.3f").c_str());
        std::printf("ratios, median [range]: runner/sqlite3 %s, layer/sqlite3 %s\n",
                    Resumen(razonGuion, "%.2f").c_str(), Resumen(razonCapa, "%.2f").c_str());
        std::fflush(stdout);
        if (!c.transaccion) continue;
        // Memory: the runner in a process of its own, so that its peak is its own; the shell tells
        // its own peak from its status when its script has run.
        const std::string salida = QFile::encodeName(dir.filePath(QStringLiteral("salida.txt"))).toStdString();
        if (!CreaBase(sqlite3, base)) return 1;
        const bench::Hijo runner = bench::CorreHijo(
            {"bench_guion", "guion", QFile::encodeName(rutaGuion).toStdString(), QFile::encodeName(base).toStdString()},
            salida);
        if (!runner.termino || runner.palabras.value(0).toLong() != n) {
            std::fprintf(stderr, "the runner's child failed\n");
            return 1;
        }
        if (!CreaBase(sqlite3, base)) return 1;
        const auto r = plataforma::EjecutaYEspera(sqlite3, {base, QStringLiteral(".read ") + rutaShell,
                                                            QStringLiteral(".system grep VmHWM /proc/$PPID/status")});
        const QStringList pico = QString::fromUtf8(r.salida).simplified().split(u' ');
        if (!r.exito() || pico.value(0) != QLatin1String("VmHWM:") || Filas(sqlite3, base) != n) {
            std::fprintf(stderr, "the shell's peak could not be read\n");
            return 1;
        }
        const double mb = guion.size() / (1024.0 * 1024.0);
        std::printf("peak memory, %.1f MB script: runner %.1f MB (limit 2 x size + 30 = %.1f MB), sqlite3 %.1f MB\n",
                    mb, Mb(runner.palabras.value(1).toLong()), 2 * mb + 30, Mb(pico.value(1).toLong()));
        std::fflush(stdout);
    }
    return 0;
}
