// Reads the rows of an SQLite file through the data layer's forward-only recordset, through the
// data-access class's AbrirRecordset, through the bare ODBC driver and through the sqlite3 C API,
// each in its own child process (best of three), and prints the time ratios and the peak
// memory of each.
// Usage: bench_datos [rows]   (default 1000000; a tenth as many is also run to show whether
// memory grows with the row count)
#include <fcntl.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QCoreApplication>

#include "foundation/data/ado/ado.h"
#include "foundation/data/db_dll.h"

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

double Segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

bool CreaBase(const std::string& ruta, long filas) {
    sqlite3* db = nullptr;
    if (sqlite3_open(ruta.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE ARTICULOS (ID INTEGER PRIMARY KEY, CODIGO VARCHAR(20), DESCRIPCION VARCHAR(60),"
                 " PRECIO FLOAT, STOCK INTEGER); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ARTICULOS VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    char codigo[32], descripcion[80];
    for (long i = 1; i <= filas; ++i) {
        std::snprintf(codigo, sizeof codigo, "A%08ld", i);
        std::snprintf(descripcion, sizeof descripcion, "Artículo de prueba número %ld", i);
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, codigo, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, descripcion, -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 4, static_cast<double>(i % 1000) / 10.0);
        sqlite3_bind_int64(st, 5, i % 97);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// Every row of an open recordset read field by field: the row count, and a checksum in `suma`.
long SumaFilas(ado::Recordset& rs, double* suma) {
    long filas = 0;
    while (!rs.EOF_()) {
        *suma += rs.Fields("ID").Value().toLongLong();
        *suma += rs.Fields("CODIGO").Value().toString().size();
        *suma += rs.Fields("DESCRIPCION").Value().toString().size();
        *suma += rs.Fields("PRECIO").Value().toDouble();
        *suma += rs.Fields("STOCK").Value().toInt();
        ++filas;
        rs.MoveNext();
    }
    return filas;
}

// Child: reads every row through the layer; prints rows and a checksum.
int LeeCapa(const char* ruta) {
    const auto t0 = Reloj::now();
    ado::Connection cn;
    cn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + QString::fromLocal8Bit(ruta) + ";");
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK FROM ARTICULOS"), &cn, ado::adOpenForwardOnly,
            ado::adLockReadOnly);
    double suma = 0;
    const long filas = SumaFilas(rs, &suma);
    rs.Close();
    cn.Close();
    std::printf("%ld %.1f %.6f\n", filas, suma, Segundos(t0));
    return 0;
}

// Child: the same, through the data-access class (AbrirRecordset with its usual settings).
int LeeClase(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto t0 = Reloj::now();
    DB_Dll db;
    db.gCnn().Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + QString::fromLocal8Bit(argv[2]) + ";");
    db.gOpenFlag = true;
    QString sql = QStringLiteral("SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK FROM ARTICULOS");
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs);
    double suma = 0;
    const long filas = SumaFilas(rs, &suma);
    db.CierraRecordset(&rs);
    std::printf("%ld %.1f %.6f\n", filas, suma, Segundos(t0));
    return 0;
}

// Child: the same rows with the sqlite3 C API.
int LeeDirecto(const char* ruta) {
    const auto t0 = Reloj::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ruta, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK FROM ARTICULOS", -1, &st, nullptr);
    long filas = 0;
    double suma = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        suma += sqlite3_column_int64(st, 0);
        suma += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1)).size();
        suma += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2)).size();
        suma += sqlite3_column_double(st, 3);
        suma += sqlite3_column_int(st, 4);
        ++filas;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("%ld %.1f %.6f\n", filas, suma, Segundos(t0));
    return 0;
}

// Child: the same rows through the SQLite ODBC driver with plain SQLGetData calls (no layer),
// to tell the driver's own cost from the layer's.
int LeeOdbc(const char* ruta) {
    const auto t0 = Reloj::now();
    SQLHENV e;
    SQLHDBC d;
    SQLHSTMT s;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, e, &d);
    const std::string cadena = std::string("DRIVER={SQLite3};Database=") + ruta + ";NoCreat=1;StepAPI=1;";
    if (!SQL_SUCCEEDED(SQLDriverConnect(d, nullptr, (SQLCHAR*)cadena.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        return 1;
    SQLAllocHandle(SQL_HANDLE_STMT, d, &s);
    SQLExecDirect(s, (SQLCHAR*)"SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK FROM ARTICULOS", SQL_NTS);
    long filas = 0;
    double suma = 0;
    char b[256];
    SQLLEN ind;
    SQLBIGINT v;
    double x;
    while (SQL_SUCCEEDED(SQLFetch(s))) {
        SQLGetData(s, 1, SQL_C_SBIGINT, &v, 0, &ind);
        suma += v;
        SQLGetData(s, 2, SQL_C_CHAR, b, sizeof b, &ind);
        suma += QString::fromUtf8(b, ind).size();
        SQLGetData(s, 3, SQL_C_CHAR, b, sizeof b, &ind);
        suma += QString::fromUtf8(b, ind).size();
        SQLGetData(s, 4, SQL_C_DOUBLE, &x, 0, &ind);
        suma += x;
        SQLGetData(s, 5, SQL_C_SBIGINT, &v, 0, &ind);
        suma += v;
        ++filas;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    SQLDisconnect(d);
    SQLFreeHandle(SQL_HANDLE_DBC, d);
    SQLFreeHandle(SQL_HANDLE_ENV, e);
    std::printf("%ld %.1f %.6f\n", filas, suma, Segundos(t0));
    return 0;
}

struct Medida {
    double segundos = 0;  // the reading itself, measured by the child (program start left out)
    long picoKb = 0;
    bool ok = false;
};

Medida UnaVez(const char* modo, const std::string& ruta, const std::string& salida) {
    Medida m;
    pid_t pid = 0;
    char* args[] = {const_cast<char*>("bench_datos"), const_cast<char*>(modo), const_cast<char*>(ruta.c_str()), nullptr};
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = posix_spawn(&pid, "/proc/self/exe", &acciones, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) return m;
    int estado = 0;
    rusage uso{};
    if (wait4(pid, &estado, 0, &uso) != pid) return m;
    m.picoKb = uso.ru_maxrss;
    QFile f(QString::fromStdString(salida));
    if (!f.open(QIODevice::ReadOnly)) return m;
    const QList<QByteArray> partes = f.readAll().trimmed().split(' ');
    m.segundos = partes.value(2).toDouble();
    m.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && partes.size() == 3;
    return m;
}

// The best time of three runs and the largest peak.
Medida Mide(const char* modo, const std::string& ruta, const std::string& salida) {
    Medida mejor;
    for (int i = 0; i < 3; ++i) {
        const Medida m = UnaVez(modo, ruta, salida);
        if (!m.ok) return m;
        if (!mejor.ok || m.segundos < mejor.segundos) mejor.segundos = m.segundos;
        mejor.picoKb = std::max(mejor.picoKb, m.picoKb);
        mejor.ok = true;
    }
    return mejor;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "capa") == 0) return LeeCapa(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "directo") == 0) return LeeDirecto(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "odbc") == 0) return LeeOdbc(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "clase") == 0) return LeeClase(argc, argv);
    const long filas = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    std::printf("Lectura de %ld filas x 5 columnas desde SQLite (recordset de solo avance frente a la API sqlite3)\n", filas);
    for (long n : {filas / 10, filas}) {
        const std::string ruta = QFile::encodeName(dir.filePath(QStringLiteral("bench_%1.db").arg(n))).toStdString();
        if (!CreaBase(ruta, n)) return 1;
        const std::string salida = QFile::encodeName(dir.filePath(QStringLiteral("salida.txt"))).toStdString();
        const Medida directo = Mide("directo", ruta, salida);
        const Medida capa = Mide("capa", ruta, salida);
        const Medida odbc = Mide("odbc", ruta, salida);
        const Medida clase = Mide("clase", ruta, salida);
        if (!directo.ok || !capa.ok || !odbc.ok || !clase.ok) {
            std::printf("falló una lectura\n");
            return 1;
        }
        std::printf("%9ld filas: capa %.3f s, pico %ld KB | sqlite3 %.3f s, pico %ld KB | relación de tiempo %.2fx\n", n,
                    capa.segundos, capa.picoKb, directo.segundos, directo.picoKb, capa.segundos / directo.segundos);
        std::printf("%9s        AbrirRecordset de DB_Dll %.3f s, pico %ld KB: %.2fx de sqlite3\n", "", clase.segundos,
                    clase.picoKb, clase.segundos / directo.segundos);
        std::printf("%9s        controlador ODBC solo (sin la capa) %.3f s, pico %ld KB: %.2fx de sqlite3; la capa suma %.2fx\n",
                    "", odbc.segundos, odbc.picoKb, odbc.segundos / directo.segundos, capa.segundos / odbc.segundos);
    }
    return 0;
}
