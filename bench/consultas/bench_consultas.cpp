// The list lookup window offscreen over an SQLite table of five columns: time to the window's
// first paint with every row loaded against reading the same rows through AbrirRecordset alone
// and against the window a Qt developer would write (QSqlQueryModel over QSQLITE, every row
// fetched, in a QTableView), the same at the default limit against a bare window with one line of
// text, one incremental search keystroke, a header sort on each of the five columns (named) and
// the same column again, and the memory held per row with every sort done. Each reading comes from
// its own child process; the kinds of child run interleaved, round after round, and each figure is
// the median of the rounds with its range.
// Usage: bench_consultas [rows] [rounds]   (default 1000000 and 5)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/comun/hijo.h"
#include "foundation/data/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/sentencia_consulta.h"

namespace {

using Reloj = std::chrono::steady_clock;

double Segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

bool CreaBase(const std::string& ruta, long filas) {
    sqlite3* db = nullptr;
    if (sqlite3_open(ruta.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE ARTICULOS (CODIGO VARCHAR(20), DESCRIPCION VARCHAR(60), PRECIO FLOAT, STOCK INTEGER,"
                 " RUBRO VARCHAR(10)); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ARTICULOS VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    char codigo[32], descripcion[80], rubro[16];
    for (long i = 1; i <= filas; ++i) {
        std::snprintf(codigo, sizeof codigo, "A%08ld", i);
        std::snprintf(descripcion, sizeof descripcion, "Articulo de prueba %ld", (i * 7919) % filas);
        std::snprintf(rubro, sizeof rubro, "R%02ld", i % 37);
        sqlite3_bind_text(st, 1, codigo, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, descripcion, -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 3, static_cast<double>(i % 1000) / 10.0);
        sqlite3_bind_int64(st, 4, i % 97);
        sqlite3_bind_text(st, 5, rubro, -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Lookups order by the description: a table searched that way has its index.
    sqlite3_exec(db, "COMMIT; CREATE INDEX ARTICULOS_DESCRIPCION ON ARTICULOS (DESCRIPCION);", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return true;
}

void AbreBase(const char* ruta) {
    gDB().OpenServerADODB(
        false, 3, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + QString::fromLocal8Bit(ruta), false,
        false);
}

// The statement the lookup class builds for the table at this limit.
QString Sentencia(long limite) {
    consultas::EntradaConsulta e;
    e.sql = QStringLiteral("ARTICULOS");
    e.limite = static_cast<int>(limite);
    return consultas::ArmaSentencia(
               e, {},
               [](const QString&) {
                   return std::optional<QStringList>({"CODIGO", "DESCRIPCION", "PRECIO", "STOCK", "RUBRO"});
               })
        .sql;
}

// Waits for the first paint of `w` and gives its moment.
class PrimeraPintura : public QObject {
public:
    explicit PrimeraPintura(QWidget* w) : w_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == w_ && evento->type() == QEvent::Paint && !pintada_) {
            pintada_ = true;
            momento_ = Reloj::now();
        }
        return false;
    }
    // Lets events run until the first paint (at most 10 s); its moment.
    Reloj::time_point espera() {
        const auto limite = Reloj::now() + std::chrono::seconds(10);
        while (!pintada_ && Reloj::now() < limite) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return momento_;
    }

private:
    QWidget* w_;
    bool pintada_ = false;
    Reloj::time_point momento_{};
};

double Sorteo(Lib_FrmCons3& w, int columna) {
    const auto t = Reloj::now();
    w.ListView1_ColumnClick(columna);
    QCoreApplication::processEvents();
    return Segundos(t);
}

constexpr int kColumnas = 5;

// Child: the lookup through the class; prints rows, seconds to the first paint, keystroke, the
// same column sorted again, bytes/row, then the sort of each column in the order shown (clicks
// count from 1) and the columns' names.
int Ventana(int argc, char** argv) {
    QApplication app(argc, argv);
    const long limite = std::atol(argv[3]);
    const auto t0 = Reloj::now();
    AbreBase(argv[2]);
    Lib_ClsCons3 k([limite](const QString& clave) {
        return clave == QLatin1String("TopConsArt") ? QString::number(limite) : QString();
    });
    double mostrada = 0, tecla = 0, otraVez = 0, bytes = 0;
    double orden[kColumnas] = {};
    QStringList nombres;
    long filas = 0;
    std::unique_ptr<PrimeraPintura> pintura;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        mostrada = pintura ? std::chrono::duration<double>(pintura->espera() - t0).count() : Segundos(t0);
        filas = w.Modelo().rowCount();
        bytes = w.Modelo().BytesPorFila();
        nombres = w.Modelo().Titulos();
        QLineEdit* caja = w.CajaBusqueda(4)->lineEdit();
        caja->setFocus();
        // A text no row starts with: the whole list is walked.
        QTest::keyClicks(caja, QStringLiteral("A9999999"));
        const auto t1 = Reloj::now();
        QTest::keyClick(caja, Qt::Key_9);
        tecla = Segundos(t1);
        // Each column's keys are made at its first click.
        for (int c = 0; c < kColumnas && c < nombres.size(); ++c) {
            orden[c] = Sorteo(w, c + 1);
            bytes = std::max(bytes, w.Modelo().BytesPorFila());
        }
        otraVez = Sorteo(w, kColumnas);  // its keys already made
        w.CmdCancelar_Click();
    };
    // The window is created inside the class: its first paint is watched from its first show.
    struct Vigia : QObject {
        std::unique_ptr<PrimeraPintura>* p;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && !*p && o->objectName() == QLatin1String("Lib_FrmCons3"))
                *p = std::make_unique<PrimeraPintura>(static_cast<QWidget*>(o));
            return false;
        }
    } vigia;
    vigia.p = &pintura;
    app.installEventFilter(&vigia);
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    k.ConsultaSearch(QStringLiteral("ARTICULOS"), cmps, QString(), cb, where);
    if (nombres.size() != kColumnas) return 1;
    std::printf("%ld %.6f %.6f %.6f %.1f", filas, mostrada, tecla, otraVez, bytes);
    for (double o : orden) std::printf(" %.6f", o);
    // One word each: the parent splits the line at the spaces.
    for (const QString& n : nombres) std::printf(" %s", QString(n).replace(u' ', u'_').toUtf8().constData());
    std::printf("\n");
    return filas > 0 ? 0 : 1;
}

// Child: the same statement read through AbrirRecordset alone, every value taken as text.
int Recordset(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto t0 = Reloj::now();
    AbreBase(argv[2]);
    QString sql = Sentencia(std::atol(argv[3]));
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs);
    long filas = 0;
    qsizetype suma = 0;
    const int n = rs.Fields().Count();
    while (!rs.Eof()) {
        for (int j = 0; j < n; ++j) suma += rs.Fields(j).Value().toString().size();
        ++filas;
        rs.MoveNext();
    }
    gDB().CierraRecordset(&rs);
    std::printf("%ld %.6f 0 0 %lld\n", filas, Segundos(t0), static_cast<long long>(suma));
    return filas > 0 ? 0 : 1;
}

// Child: a bare window with one line of text, to its first paint.
int Vacia(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto t0 = Reloj::now();
    QLabel l(QStringLiteral("Consulta..."));
    PrimeraPintura pintura(&l);
    l.show();
    const double s = std::chrono::duration<double>(pintura.espera() - t0).count();
    std::printf("1 %.6f 0 0 0\n", s);
    return 0;
}

// Child: what a Qt developer would write for the same list: the same statement in SQLite's words
// through Qt's own SQLite driver into a QSqlQueryModel, every row fetched, shown in a QTableView;
// seconds to its first paint.
int ModeloQt(int argc, char** argv) {
    QApplication app(argc, argv);
    const long limite = std::atol(argv[3]);
    const auto t0 = Reloj::now();
    long filas = 0;
    double s = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
        if (!db.open()) return 1;
        QString sql = Sentencia(limite);
        sql.replace(QRegularExpression(QStringLiteral("^SELECT TOP \\d+ ")), QStringLiteral("SELECT "));
        sql += QStringLiteral(" LIMIT ") + QString::number(limite);
        QSqlQueryModel modelo;
        modelo.setQuery(QSqlQuery(sql, db));
        while (modelo.canFetchMore()) modelo.fetchMore();
        QTableView vista;
        vista.setModel(&modelo);
        vista.resize(800, 600);
        PrimeraPintura pintura(&vista);
        vista.show();
        s = std::chrono::duration<double>(pintura.espera() - t0).count();
        filas = modelo.rowCount();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    std::printf("%ld %.6f 0 0 0\n", filas, s);
    return filas > 0 ? 0 : 1;
}

// One kind of child, measured once per round.
struct Serie {
    Serie(const char* m, long l) : modo(m), limite(l) {}
    const char* modo;
    long limite;
    std::vector<double> segundos, tecla, otraVez, bytes, picoKb;
    std::vector<double> orden[kColumnas];
    std::vector<std::string> nombres;
    long filas = 0;
    bool ok = true;

    void mide(const std::string& ruta, const std::string& salida) {
        const bench::Hijo h = bench::CorreHijo({"bench_consultas", modo, ruta, std::to_string(limite)}, salida);
        const QList<QByteArray>& p = h.palabras;
        if (!h.termino || (p.size() != 5 && p.size() != 5 + 2 * kColumnas)) {
            ok = false;
            return;
        }
        filas = p[0].toLong();
        segundos.push_back(p[1].toDouble());
        tecla.push_back(p[2].toDouble());
        otraVez.push_back(p[3].toDouble());
        bytes.push_back(p[4].toDouble());
        if (p.size() > 5) {
            nombres.clear();
            for (int c = 0; c < kColumnas; ++c) {
                orden[c].push_back(p[5 + c].toDouble());
                nombres.push_back(p[5 + kColumnas + c].toStdString());
            }
        }
        picoKb.push_back(double(h.picoKb));
    }
};

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median (min–max)" with the values scaled by `escala`.
std::string Cifra(const std::vector<double>& v, double escala, const char* formato) {
    char m[32], a[32], b[32];
    std::snprintf(m, sizeof m, formato, Mediana(v) * escala);
    std::snprintf(a, sizeof a, formato, *std::min_element(v.begin(), v.end()) * escala);
    std::snprintf(b, sizeof b, formato, *std::max_element(v.begin(), v.end()) * escala);
    return std::string(m) + " (" + a + "–" + b + ")";
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "ventana") == 0) return Ventana(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "recordset") == 0) return Recordset(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "vacia") == 0) return Vacia(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "qt") == 0) return ModeloQt(argc, argv);
    const long filas = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rondas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string ruta = QFile::encodeName(dir.filePath(QStringLiteral("consultas.db"))).toStdString();
    const std::string salida = QFile::encodeName(dir.filePath(QStringLiteral("salida.txt"))).toStdString();
    if (!CreaBase(ruta, filas)) return 1;
    std::printf(
        "Ventana de consulta sobre SQLite, %ld filas x 5 columnas (fuera de pantalla), %d rondas intercaladas;"
        " mediana (mínimo–máximo)\n",
        filas, rondas);
    Serie todas{"ventana", filas}, lectura{"recordset", filas}, qt{"qt", filas}, mil{"ventana", 1000},
        lecturaMil{"recordset", 1000}, vacia{"vacia", 1};
    for (int r = 0; r < rondas; ++r)
        for (Serie* s : {&todas, &lectura, &qt, &mil, &lecturaMil, &vacia}) s->mide(ruta, salida);
    if (!todas.ok || !lectura.ok || !qt.ok || !mil.ok || !lecturaMil.ok || !vacia.ok) {
        std::printf("falló una medida\n");
        return 1;
    }
    const auto razon = [](const Serie& a, const Serie& b) {
        std::vector<double> r;
        for (size_t i = 0; i < a.segundos.size(); ++i) r.push_back(a.segundos[i] / b.segundos[i]);
        return r;
    };
    // Each round's figure, in round order.
    const auto rondasDe = [](const std::vector<double>& v, const char* formato) {
        std::string t;
        char c[32];
        for (double x : v) {
            std::snprintf(c, sizeof c, formato, x);
            t += (t.empty() ? "" : " ") + std::string(c);
        }
        return t;
    };
    std::printf("%ld filas: ventana pintada %s s | AbrirRecordset solo %s s | relación %sx (meta < 1.3x)\n",
                todas.filas, Cifra(todas.segundos, 1, "%.3f").c_str(), Cifra(lectura.segundos, 1, "%.3f").c_str(),
                Cifra(razon(todas, lectura), 1, "%.2f").c_str());
    std::printf("  relación por ronda: %s\n", rondasDe(razon(todas, lectura), "%.2f").c_str());
    std::printf(
        "%ld filas: ventana pintada %s s | QSqlQueryModel (QSQLITE, %ld filas) + QTableView %s s |"
        " relación %sx\n",
        todas.filas, Cifra(todas.segundos, 1, "%.3f").c_str(), qt.filas, Cifra(qt.segundos, 1, "%.3f").c_str(),
        Cifra(razon(todas, qt), 1, "%.2f").c_str());
    std::printf("  relación por ronda: %s\n", rondasDe(razon(todas, qt), "%.2f").c_str());
    std::printf("%ld filas: ventana pintada %s s | ventana Qt con una línea %s s | relación %sx (meta < 2x)\n",
                mil.filas, Cifra(mil.segundos, 1, "%.3f").c_str(), Cifra(vacia.segundos, 1, "%.3f").c_str(),
                Cifra(razon(mil, vacia), 1, "%.2f").c_str());
    std::printf("  relación por ronda: %s\n", rondasDe(razon(mil, vacia), "%.2f").c_str());
    std::printf("%ld filas: de ellos AbrirRecordset solo %s s\n", mil.filas,
                Cifra(lecturaMil.segundos, 1, "%.3f").c_str());
    std::printf("una tecla de búsqueda incremental: %s ms (meta < 50 ms)\n", Cifra(todas.tecla, 1000, "%.1f").c_str());
    std::printf("un orden por encabezado, %ld filas (meta < 0.5 s en cada ronda):\n", todas.filas);
    for (int c = 0; c < kColumnas; ++c) {
        const long bajo = std::count_if(todas.orden[c].begin(), todas.orden[c].end(), [](double x) { return x < 0.5; });
        std::printf("  columna %d %s: %s s; rondas bajo 0.5 s: %ld de %zu; por ronda: %s\n", c + 1,
                    todas.nombres[c].c_str(), Cifra(todas.orden[c], 1, "%.3f").c_str(), bajo, todas.orden[c].size(),
                    rondasDe(todas.orden[c], "%.3f").c_str());
    }
    std::printf("  la misma columna (%s) otra vez: %s s\n", todas.nombres[kColumnas - 1].c_str(),
                Cifra(todas.otraVez, 1, "%.3f").c_str());
    std::vector<double> porFila, porFilaQt;
    for (size_t i = 0; i < todas.picoKb.size(); ++i) {
        porFila.push_back((todas.picoKb[i] - mil.picoKb[i]) * 1024.0 / std::max<long>(1, todas.filas - mil.filas));
        porFilaQt.push_back((qt.picoKb[i] - vacia.picoKb[i]) * 1024.0 / std::max<long>(1, qt.filas));
    }
    std::printf("memoria por fila, con los cinco órdenes hechos: %s bytes (el modelo guarda %s bytes) (meta < 300)\n",
                Cifra(porFila, 1, "%.0f").c_str(), Cifra(todas.bytes, 1, "%.0f").c_str());
    std::printf("memoria por fila de QSqlQueryModel + QTableView (sobre la ventana con una línea): %s bytes\n",
                Cifra(porFilaQt, 1, "%.0f").c_str());
    return 0;
}
