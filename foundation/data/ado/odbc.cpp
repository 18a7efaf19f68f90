// The providers on unixODBC's C API. Every diagnostic record of a failing call becomes one
// Errors entry, with its state, native number and the text without the driver prefixes.
#include "foundation/data/ado/odbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTime>
#include <cstring>
#include <functional>

namespace ado {

namespace {

// Selects the engine-specific rules: the type mapping in carga, the SQLite error adjustment in
// Diagnosticos, the UTF-8 text reads in lee, the batch split and dialect in ejecuta, date binding
// in enlaza and the way usaBase switches database.
enum class Motor { SqlServer, Sqlite, Generico };

// Points into the QString's own UTF-16 buffer, which is NUL-terminated, so it is valid only while
// `s` lives unchanged. Callers pass SQL_NTS on that basis, and the cast assumes SQLWCHAR is a
// 16-bit unit, as DeW's cast does.
const SQLWCHAR* W(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }
// Copies exactly `caracteres` units with no search for a terminator, so callers must bound the
// count by the buffer, as Diagnosticos and carga do with std::min.
QString DeW(const SQLWCHAR* s, int caracteres) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), caracteres);
}

// One environment handle for the process, built on the first call under C++'s thread-safe static
// initialization. If allocation fails, SQL_NULL_HENV is kept and returned on every later call,
// which Conecta checks before use.
SQLHENV Entorno() {
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        // The ODBC 3 version must be set before any connection handle is allocated from this
        // environment, and setting it inside the initializer ensures that; the attribute call's
        // own result is not checked.
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

// Builds one Error that comes from no driver diagnostic record. State and native number default to
// empty and zero.
Error ErrorSimple(int32_t numero, const QString& descripcion, const QString& origen, const QString& estado = {},
                  int32_t nativo = 0) {
    Error e;
    e.Number = numero;
    e.Description = descripcion;
    e.Source = origen;
    e.SQLState = estado;
    e.NativeError = nativo;
    return e;
}

// SQLite reports its errors with a general state; its code and text say what they are.
void AjustaSqlite(Error& e) {
    // Matching runs on the lower-cased text, so any capitalization matches. The branches are tried
    // in order and the first match wins: a message holding both "constraint" and "syntax error"
    // becomes an integrity error.
    const QString d = e.Description.toLower();
    if (d.contains(QLatin1String("no such table"))) {
        // A missing table gets the Jet state and the platform number, so callers test one code
        // whatever the provider.
        e.SQLState = kJetNoTabla;
        e.Number = plataforma::kErrNoTabla;
    } else if (d.contains(QLatin1String("constraint")) || e.NativeError == SQLITE_CONSTRAINT) {
        e.SQLState = kJetDuplicado;
        e.Number = plataforma::kErrIntegridad;
    } else if (d.contains(QLatin1String("not a database")) || e.NativeError == SQLITE_NOTADB) {
        e.SQLState = kJetFormatoNoReconocido;
        e.Number = plataforma::kErrFallo;
    } else if (e.NativeError == SQLITE_ERROR || d.contains(QLatin1String("syntax error")) ||
               d.contains(QLatin1String("no such column"))) {
        // Only the number changes here. The driver's general state is kept, and because
        // SQLITE_ERROR is SQLite's catch-all code, many failures end up as command errors.
        e.Number = plataforma::kErrComando;
    }
}

// Reads diagnostic records 1 to 99 in order and stops at the first call that does not succeed,
// which is how the end of the records shows. Each record becomes one Error with its state, native
// number, cleaned text, source and a number derived from the state; SQLite records are then
// adjusted.
QVector<Error> Diagnosticos(SQLSMALLINT tipo, SQLHANDLE h, Motor motor, const QString& origen) {
    QVector<Error> lista;
    for (SQLSMALLINT i = 1; i < 100; ++i) {
        // Five state characters plus the terminator the driver writes.
        SQLWCHAR estado[6] = {0};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> texto(1024);
        SQLSMALLINT largo = 0;
        SQLRETURN r =
            SQLGetDiagRecW(tipo, h, i, estado, &nativo, texto.data(), static_cast<SQLSMALLINT>(texto.size()), &largo);
        // Success with info and a length at least the buffer's means the text was cut; `largo` is
        // then the full length in characters. The buffer grows to that plus a terminator and the
        // same record is read again: a 1500-character message is first cut, then read whole into
        // 1501 units.
        if (r == SQL_SUCCESS_WITH_INFO && largo >= static_cast<SQLSMALLINT>(texto.size())) {
            texto.resize(largo + 1);
            r = SQLGetDiagRecW(tipo, h, i, estado, &nativo, texto.data(), static_cast<SQLSMALLINT>(texto.size()),
                               &largo);
        }
        // SQL_NO_DATA after the last record, or any failure, ends the loop.
        if (!SQL_SUCCEEDED(r)) break;
        Error e;
        e.SQLState = DeW(estado, 5);
        e.NativeError = nativo;
        // The minimum keeps the copy inside the buffer whenever `largo` still exceeds it. With
        // 1024 units and largo 900, all 900 are taken; with largo 1500 and no re-read, 1023 are
        // taken.
        e.Description = LimpiaDescripcion(DeW(texto.data(), std::min<int>(largo, static_cast<int>(texto.size()) - 1)));
        e.Source = origen;
        // The number comes from the state and native code first; AjustaSqlite may overwrite it,
        // and the state too.
        e.Number = NumeroDeEstado(e.SQLState, nativo);
        if (motor == Motor::Sqlite) AjustaSqlite(e);
        lista << e;
    }
    // A failing call without records still yields one entry, so callers such as siguiente can read
    // first() safely.
    if (lista.isEmpty())
        lista << ErrorSimple(plataforma::kErrFallo, QStringLiteral("El proveedor informó un error sin detalle."),
                             origen);
    return lista;
}

// The ADO type code and the size reported for one result column.
struct TipoColumna {
    int tipo;
    int32_t tamano;
};

// Clamps the driver's unsigned size to the int32 range: a size of 4294967295 becomes 2147483647,
// while 255 stays 255.
int32_t Largo(SQLULEN n) { return n > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(n); }

TipoColumna TipoSqlite(const QString& declarado, SQLSMALLINT sqlTipo, SQLULEN tam);
TipoColumna TipoSqlServer(const QString& nombre, SQLSMALLINT sqlTipo, SQLULEN tam);

// Maps an ODBC SQL type to an ADO type. Character and binary kinds keep the driver's clamped size,
// long kinds get fixed maxima whatever `tam` says, decimals always report 19, and any unlisted
// type becomes variable wide text.
TipoColumna TipoGenerico(SQLSMALLINT t, SQLULEN tam) {
    switch (t) {
    case SQL_CHAR: return {adChar, Largo(tam)};
    case SQL_VARCHAR: return {adVarChar, Largo(tam)};
    case SQL_LONGVARCHAR: return {adLongVarChar, 2147483647};
    case SQL_WCHAR: return {adWChar, Largo(tam)};
    case SQL_WVARCHAR: return {adVarWChar, Largo(tam)};
    case SQL_WLONGVARCHAR: return {adLongVarWChar, 1073741823};
    case SQL_INTEGER: return {adInteger, 4};
    case SQL_SMALLINT: return {adSmallInt, 2};
    case SQL_TINYINT: return {adTinyInt, 1};
    case SQL_BIGINT: return {adBigInt, 8};
    case SQL_BIT: return {adBoolean, 2};
    case SQL_REAL: return {adSingle, 4};
    case SQL_FLOAT:
    case SQL_DOUBLE: return {adDouble, 8};
    case SQL_DECIMAL:
    case SQL_NUMERIC: return {adNumeric, 19};
    case SQL_TYPE_DATE: return {adDBDate, 6};
    case SQL_TYPE_TIME: return {adDBTime, 6};
    case SQL_TYPE_TIMESTAMP: return {adDBTimeStamp, 16};
    case SQL_GUID: return {adGUID, 16};
    case SQL_BINARY: return {adBinary, Largo(tam)};
    case SQL_VARBINARY: return {adVarBinary, Largo(tam)};
    case SQL_LONGVARBINARY: return {adLongVarBinary, 2147483647};
    default: return {adVarWChar, Largo(tam)};
    }
}

// The declared type text is tried first, given the clamped size; only when TipoDeclaradoSqlite
// returns false does the ODBC type decide.
TipoColumna TipoSqlite(const QString& declarado, SQLSMALLINT sqlTipo, SQLULEN tam) {
    TipoColumna t{};
    if (TipoDeclaradoSqlite(declarado, Largo(tam), t.tipo, t.tamano)) return t;
    return TipoGenerico(sqlTipo, tam);
}

// Works on the driver's type name, trimmed and lower-cased, with " identity" removed so "int
// identity" maps as int. Names not listed here, such as "datetime2" or "time", fall back to the
// generic mapping by ODBC type.
TipoColumna TipoSqlServer(const QString& nombre, SQLSMALLINT sqlTipo, SQLULEN tam) {
    QString n = nombre.trimmed().toLower();
    n.remove(QLatin1String(" identity"));
    if (n == QLatin1String("varchar")) return {adVarChar, Largo(tam)};
    if (n == QLatin1String("nvarchar")) return {adVarWChar, Largo(tam)};
    if (n == QLatin1String("char")) return {adChar, Largo(tam)};
    if (n == QLatin1String("nchar")) return {adWChar, Largo(tam)};
    if (n == QLatin1String("text")) return {adLongVarChar, 2147483647};
    if (n == QLatin1String("ntext")) return {adLongVarWChar, 1073741823};
    if (n == QLatin1String("int")) return {adInteger, 4};
    if (n == QLatin1String("smallint")) return {adSmallInt, 2};
    // SQL Server's tinyint is unsigned, so it maps to the unsigned ADO type, unlike the generic
    // mapping.
    if (n == QLatin1String("tinyint")) return {adUnsignedTinyInt, 1};
    if (n == QLatin1String("bigint")) return {adBigInt, 8};
    if (n == QLatin1String("bit")) return {adBoolean, 2};
    if (n == QLatin1String("float")) return {adDouble, 8};
    if (n == QLatin1String("real")) return {adSingle, 4};
    if (n == QLatin1String("money") || n == QLatin1String("smallmoney")) return {adCurrency, 8};
    if (n == QLatin1String("decimal") || n == QLatin1String("numeric")) return {adNumeric, 19};
    if (n == QLatin1String("datetime") || n == QLatin1String("smalldatetime")) return {adDBTimeStamp, 16};
    if (n == QLatin1String("date")) return {adDBDate, 6};
    if (n == QLatin1String("uniqueidentifier")) return {adGUID, 16};
    if (n == QLatin1String("binary")) return {adBinary, Largo(tam)};
    if (n == QLatin1String("varbinary")) return {adVarBinary, Largo(tam)};
    if (n == QLatin1String("image")) return {adLongVarBinary, 2147483647};
    return TipoGenerico(sqlTipo, tam);
}

// Owns one statement handle and frees it in the destructor. The constructor loads the first
// result's columns, leeFila fetches its rows, and siguiente moves to the next result and loads it
// again. It also holds the bound parameter buffers, which the driver may read while the statement
// runs.
class ResultadoOdbc : public Resultado {
public:
    // cualquierColumna: the driver reads unbound columns in any order around bound ones.
    ResultadoOdbc(SQLHSTMT st, Motor motor, QString origen, SQLRETURN r, std::vector<std::vector<char>> datos,
                  std::vector<SQLLEN> largos, QHash<QString, QString> nombres = {}, bool cualquierColumna = false)
        : st_(st),
          motor_(motor),
          origen_(std::move(origen)),
          datos_(std::move(datos)),
          largos_(std::move(largos)),
          nombres_(std::move(nombres)),
          cualquierColumna_(cualquierColumna) {
        // A failed execution lands in fallo_ through carga instead of throwing, so the constructor
        // does not throw for a statement that failed.
        carga(r);
    }
    // Closes the cursor, then frees the handle. Members are destroyed after this body, so the
    // bound parameter and column buffers outlive the handle.
    ~ResultadoOdbc() override {
        SQLFreeStmt(st_, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, st_);
    }
    QVector<Error> fallo() const override { return fallo_; }
    bool hayFilas() const override { return filas_; }
    const std::vector<Columna>& columnas() const override { return cols_; }
    int64_t filasAfectadas() const override { return afectadas_; }

    // Returns false when the current result has no columns or its rows are used up. A fetch
    // failure marks the end and throws with the statement's diagnostics, so later calls return
    // false.
    bool leeFila(QVector<QVariant>& fila) override {
        if (!filas_ || finFilas_) return false;
        const SQLRETURN r = SQLFetch(st_);
        if (r == SQL_NO_DATA) {
            finFilas_ = true;
            return false;
        }
        if (!SQL_SUCCEEDED(r)) {
            finFilas_ = true;
            throw FalloProveedor(Diagnosticos(SQL_HANDLE_STMT, st_, motor_, origen_));
        }
        // Resizing the caller's vector keeps its storage when the same vector is reused row after
        // row.
        fila.resize(static_cast<int>(cols_.size()));
        // Columns are visited in ascending order because, without the any-column extension,
        // SQLGetData must go forward past the last bound column; enlaza binds only a leading run
        // in that case.
        for (size_t i = 0; i < cols_.size(); ++i)
            fila[static_cast<int>(i)] = i < enlaces_.size() && enlaces_[i].enlazada
                                            ? Enlazado(enlaces_[i], lecturas_[i])
                                            : lee(static_cast<SQLUSMALLINT>(i + 1), lecturas_[i]);
        return true;
    }

    // A driver-reported error still returns true with fallo_ filled, so the caller sees which
    // statement failed and may go on. Once terminado_ is set, every later call returns false
    // without reaching the driver.
    bool siguiente() override {
        if (terminado_) return false;
        const SQLRETURN r = SQLMoreResults(st_);
        if (r == SQL_NO_DATA || r == SQL_INVALID_HANDLE) {
            terminado_ = true;
            return false;
        }
        carga(r);
        if (!fallo_.isEmpty()) {
            const QString e = fallo_.first().SQLState;
            // A lost link or a driver-side failure ends the batch.
            if (e.startsWith(QLatin1String("08")) || e.startsWith(QLatin1String("HY")) || ++seguidos_ > 50)
                terminado_ = true;
        } else {
            // Any result that does not fail resets the run of failures.
            seguidos_ = 0;
        }
        return true;
    }

    // After this, hayFilas is false, leeFila returns false and siguiente returns false. The cursor
    // is closed only if the results were not already finished.
    void cancela() override {
        if (!terminado_) SQLFreeStmt(st_, SQL_CLOSE);
        terminado_ = true;
        filas_ = false;
    }

private:
    // Resets every per-result field before describing the new result. Unbinding comes first
    // because the previous result's columns are bound to enlaces_ entries that are about to be
    // destroyed; without it, a later fetch could write into freed storage.
    void carga(SQLRETURN r) {
        if (!enlaces_.empty()) SQLFreeStmt(st_, SQL_UNBIND);
        enlaces_.clear();
        fallo_.clear();
        cols_.clear();
        lecturas_.clear();
        primeraLectura_.clear();
        filas_ = false;
        finFilas_ = false;
        // -1 stands for "count unknown" and remains whenever SQLRowCount fails or the result has
        // columns.
        afectadas_ = -1;
        if (r == SQL_ERROR) {
            fallo_ = Diagnosticos(SQL_HANDLE_STMT, st_, motor_, origen_);
            return;
        }
        SQLSMALLINT n = 0;
        SQLNumResultCols(st_, &n);
        // With no columns the statement only changed rows, so its row count is the whole result.
        if (n <= 0) {
            SQLLEN c = -1;
            if (SQL_SUCCEEDED(SQLRowCount(st_, &c))) afectadas_ = c;
            return;
        }
        filas_ = true;
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLWCHAR nombre[256];
            SQLSMALLINT largoNombre = 0, sqlTipo = 0, decimales = 0, nulos = 0;
            SQLULEN tam = 0;
            SQLDescribeColW(st_, i, nombre, 256, &largoNombre, &sqlTipo, &tam, &decimales, &nulos);
            SQLWCHAR tipoNombre[128] = {0};
            SQLSMALLINT largoTipo = 0;
            // The buffer length is given in bytes, and largoTipo also comes back in bytes, hence
            // the halving and the cap of 127 characters below.
            SQLColAttributeW(st_, i, SQL_DESC_TYPE_NAME, tipoNombre, sizeof(tipoNombre), &largoTipo, nullptr);
            const QString tn = DeW(tipoNombre, std::min<int>(largoTipo / 2, 127));
            Columna c;
            // The name's length is in characters; the cap keeps 255 of the 256 units.
            c.nombre = DeW(nombre, std::min<int>(largoNombre, 255));
            // Keys of nombres_ are upper-case, so "table_schem" and "TABLE_SCHEM" both become
            // TABLE_SCHEMA; names without an entry stay as the driver gave them.
            if (!nombres_.isEmpty()) c.nombre = nombres_.value(c.nombre.toUpper(), c.nombre);
            TipoColumna t = motor_ == Motor::Sqlite      ? TipoSqlite(tn, sqlTipo, tam)
                            : motor_ == Motor::SqlServer ? TipoSqlServer(tn, sqlTipo, tam)
                                                         : TipoGenerico(sqlTipo, tam);
            c.tipo = t.tipo;
            c.tamano = t.tamano;
            c.precision = static_cast<int>(tam);
            c.escala = decimales;
            c.admiteNulos = nulos != SQL_NO_NULLS;
            cols_.push_back(c);
            lecturas_.push_back(LecturaDe(c.tipo));
            // UTF-8 takes up to 4 bytes a character; dates are short.
            const Lectura l = lecturas_.back();
            // Byte size of the first SQLGetData in leeUtf8. SQLite dates take 64; sizes 1 to 500
            // take 4 bytes a character plus a terminator, at least 64; anything else takes 2048.
            // So varchar(10) gets 64, varchar(20) gets 81 and size 500 gets 2001, all within
            // leeUtf8's 2048-byte buffer.
            primeraLectura_.push_back(motor_ == Motor::Sqlite && EsFecha(l) ? 64
                                      : c.tamano > 0 && c.tamano <= 500 ? std::max<SQLLEN>(64, 4 * SQLLEN(c.tamano) + 1)
                                                                        : 2048);
        }
        enlaza();
    }

    // Fixed-width columns are bound: the fetch fills them, with no call per value. Without
    // the driver's leave to read unbound columns in any order, only the leading ones are.
    void enlaza() {
        // All entries are created before the first bind and never moved afterwards, because the
        // driver keeps the address of each one.
        enlaces_.assign(cols_.size(), Enlace{});
        for (size_t i = 0; i < cols_.size(); ++i) {
            Enlace& e = enlaces_[i];
            const Lectura l = lecturas_[i];
            SQLRETURN r;
            // Integers and booleans are bound as 64-bit signed values and reals as doubles. Any
            // other column is skipped when the driver allows reads in any order; otherwise binding
            // stops there, and that column and every later one are read by SQLGetData.
            if (l == Lectura::Entero || l == Lectura::Entero64 || l == Lectura::Logico)
                r = SQLBindCol(st_, static_cast<SQLUSMALLINT>(i + 1), SQL_C_SBIGINT, &e.entero, 0, &e.indicador);
            else if (l == Lectura::Real)
                r = SQLBindCol(st_, static_cast<SQLUSMALLINT>(i + 1), SQL_C_DOUBLE, &e.real, 0, &e.indicador);
            else if (cualquierColumna_)
                continue;
            else
                break;
            // A failed bind stops binding, so the rest of the columns are read unbound and in
            // order.
            if (!SQL_SUCCEEDED(r)) break;
            e.enlazada = true;
        }
    }

    // Storage for one bound column. On each fetch the driver fills `indicador` with the value's
    // length or SQL_NULL_DATA.
    struct Enlace {
        SQLBIGINT entero = 0;
        double real = 0;
        SQLLEN indicador = 0;
        bool enlazada = false;
    };

    // A null indicator wins over the stored number. Entero is narrowed to int, and every Lectura
    // other than the three integer kinds is returned as the double.
    static QVariant Enlazado(const Enlace& e, Lectura l) {
        if (e.indicador == SQL_NULL_DATA) return Nulo();
        switch (l) {
        case Lectura::Logico: return QVariant(e.entero != 0);
        case Lectura::Entero: return QVariant(static_cast<int>(e.entero));
        case Lectura::Entero64: return QVariant(static_cast<qlonglong>(e.entero));
        default: return QVariant(e.real);
        }
    }

    // Turns the statement's current diagnostics into an exception and never returns.
    [[noreturn]] void falla() { throw FalloProveedor(Diagnosticos(SQL_HANDLE_STMT, st_, motor_, origen_)); }

    // Reads a value as UTF-8 bytes. If its length is below `primera`, one read holds it. Otherwise
    // the first buffer held primera − 1 bytes plus a terminator, and the rest follows in 2048-byte
    // reads of up to 2047 bytes each. Bytes are joined before decoding, so a character split
    // between chunks decodes intact.
    QVariant leeUtf8(SQLUSMALLINT col, bool fecha) {
        SQLLEN ind = 0;
        // The first read asks for what the column's size allows (the driver fills the
        // whole buffer it is given); longer values are read on in chunks.
        char buf[2048];
        const SQLLEN primera =
            col - 1 < static_cast<int>(primeraLectura_.size()) ? primeraLectura_[col - 1] : sizeof(buf);
        SQLRETURN r = SQLGetData(st_, col, SQL_C_CHAR, buf, primera, &ind);
        // No data on the first read gives an empty string, not a null.
        if (r == SQL_NO_DATA) return QVariant(QString());
        if (!SQL_SUCCEEDED(r)) falla();
        if (ind == SQL_NULL_DATA) return Nulo();
        QString texto;
        // SQL_NO_TOTAL is negative, so an unknown length also takes the chunked path. For a
        // 100-byte value with `primera` 81: ind is 100, so 80 bytes are kept, then the next read
        // reports the 20 bytes left and appends them.
        if (ind >= 0 && ind < primera) {
            texto = QString::fromUtf8(buf, ind);
        } else {
            QByteArray todo(buf, primera - 1);
            for (;;) {
                r = SQLGetData(st_, col, SQL_C_CHAR, buf, sizeof(buf), &ind);
                if (r == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(r)) falla();
                // A chunk is the last when the driver states a remaining length that fits;
                // otherwise it holds 2047 bytes before the terminator.
                const bool ultimo = ind != SQL_NO_TOTAL && ind < static_cast<SQLLEN>(sizeof(buf));
                todo.append(buf, ultimo ? ind : sizeof(buf) - 1);
                if (ultimo || r == SQL_SUCCESS) break;
            }
            texto = QString::fromUtf8(todo);
        }
        if (fecha) return FechaDeTextoSqlite(texto);
        return QVariant(texto);
    }

    // Reads one unbound value, typed by its Lectura. In every branch a driver failure throws
    // through falla and a null indicator returns Nulo.
    QVariant lee(SQLUSMALLINT col, Lectura l) {
        SQLLEN ind = 0;
        // The SQLite driver hands text as UTF-8, and dates as text.
        if (motor_ == Motor::Sqlite && (l == Lectura::Texto || EsFecha(l))) return leeUtf8(col, EsFecha(l));
        switch (l) {
        case Lectura::Entero:
        case Lectura::Entero64:
        case Lectura::Logico: {
            SQLBIGINT v = 0;
            if (!SQL_SUCCEEDED(SQLGetData(st_, col, SQL_C_SBIGINT, &v, 0, &ind))) falla();
            if (ind == SQL_NULL_DATA) return Nulo();
            if (l == Lectura::Logico) return QVariant(v != 0);
            if (l == Lectura::Entero) return QVariant(static_cast<int>(v));
            return QVariant(static_cast<qlonglong>(v));
        }
        case Lectura::Real: {
            double v = 0;
            if (!SQL_SUCCEEDED(SQLGetData(st_, col, SQL_C_DOUBLE, &v, 0, &ind))) falla();
            if (ind == SQL_NULL_DATA) return Nulo();
            return QVariant(v);
        }
        case Lectura::FechaHora: {
            SQL_TIMESTAMP_STRUCT v{};
            if (!SQL_SUCCEEDED(SQLGetData(st_, col, SQL_C_TYPE_TIMESTAMP, &v, 0, &ind))) falla();
            if (ind == SQL_NULL_DATA) return Nulo();
            // The fraction is in nanoseconds, so dividing by 1000000 gives milliseconds: 123456789
            // becomes 123 ms.
            return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                      QTime(v.hour, v.minute, v.second, static_cast<int>(v.fraction / 1000000))));
        }
        case Lectura::Fecha: {
            SQL_DATE_STRUCT v{};
            if (!SQL_SUCCEEDED(SQLGetData(st_, col, SQL_C_TYPE_DATE, &v, 0, &ind))) falla();
            if (ind == SQL_NULL_DATA) return Nulo();
            return QVariant(QDate(v.year, v.month, v.day));
        }
        // Read in 4096-byte pieces. The indicator gives the bytes still to come, or SQL_NO_TOTAL,
        // and SQL_SUCCESS marks the last piece; an empty value ends at once with an empty array.
        case Lectura::Binario: {
            QByteArray todo;
            char buf[4096];
            for (;;) {
                const SQLRETURN r = SQLGetData(st_, col, SQL_C_BINARY, buf, sizeof(buf), &ind);
                if (r == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(r)) falla();
                if (ind == SQL_NULL_DATA) return Nulo();
                const SQLLEN trozo =
                    (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(sizeof(buf))) ? sizeof(buf) : ind;
                todo.append(buf, trozo);
                if (r == SQL_SUCCESS) break;
            }
            return QVariant(todo);
        }
        // The buffer length passed is 2048 bytes, leaving room for 1023 characters plus a
        // terminator, and the indicator counts bytes. A 3000-character value reads as 1023
        // characters (indicator 6000), then 1023 (indicator 3954), then 954 (indicator 1908),
        // which is the last piece.
        case Lectura::Texto: {
            QString todo;
            SQLWCHAR buf[1024];
            for (;;) {
                const SQLRETURN r = SQLGetData(st_, col, SQL_C_WCHAR, buf, sizeof(buf), &ind);
                if (r == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(r)) falla();
                if (ind == SQL_NULL_DATA) return Nulo();
                const int capacidad = static_cast<int>(sizeof(buf) / sizeof(SQLWCHAR)) - 1;
                const bool ultimo = ind != SQL_NO_TOTAL && ind / 2 <= capacidad;
                const int caracteres = ultimo ? static_cast<int>(ind / 2) : capacidad;
                // A value read at once is converted once.
                if (ultimo && todo.isEmpty()) return QVariant(DeW(buf, caracteres));
                todo.append(QStringView(reinterpret_cast<const char16_t*>(buf), caracteres));
                if (ultimo || r == SQL_SUCCESS) break;
            }
            return QVariant(todo);
        }
        }
        // A Lectura not handled above yields an invalid QVariant.
        return {};
    }

    // Owned by this object from construction; freed in the destructor.
    SQLHSTMT st_;
    Motor motor_;
    QString origen_;
    std::vector<std::vector<char>> datos_;  // bound parameter values, alive while the statement runs
    // Length and indicator words for the bound parameters; the driver holds their addresses just
    // like datos_.
    std::vector<SQLLEN> largos_;
    // Renaming of result columns, keyed by the driver's name in upper case; empty for plain
    // statements.
    QHash<QString, QString> nombres_;
    // Errors of the current result; empty when it succeeded.
    QVector<Error> fallo_;
    std::vector<Columna> cols_;
    std::vector<Lectura> lecturas_;
    std::vector<Enlace> enlaces_;  // sized once per result: the driver keeps their addresses
    // First-read byte size per column, as computed in carga.
    std::vector<SQLLEN> primeraLectura_;
    bool cualquierColumna_ = false;
    // Whether the current result has columns; false for a row count or a failure.
    bool filas_ = false;
    bool finFilas_ = false;
    bool terminado_ = false;
    // Count of failing results in a row, which siguiente caps.
    int seguidos_ = 0;
    int64_t afectadas_ = -1;
};

// A batch the driver runs one statement at a time: each statement's results in turn.
class ResultadoLote : public Resultado {
public:
    using Ejecutor = std::function<std::unique_ptr<Resultado>(const QString&)>;
    // The first piece runs at once; with an empty list, value(0) gives an empty string. An
    // exception from the executor, such as a failed parameter bind or handle allocation, escapes
    // the constructor.
    ResultadoLote(QStringList piezas, Ejecutor ejecutor) : piezas_(std::move(piezas)), ejecutor_(std::move(ejecutor)) {
        actual_ = ejecutor_(piezas_.value(0));
    }
    // Every query acts on the result of the piece now running.
    QVector<Error> fallo() const override { return actual_->fallo(); }
    bool hayFilas() const override { return actual_->hayFilas(); }
    const std::vector<Columna>& columnas() const override { return actual_->columnas(); }
    bool leeFila(QVector<QVariant>& fila) override { return actual_->leeFila(fila); }
    int64_t filasAfectadas() const override { return actual_->filasAfectadas(); }
    // A piece's own further results come first, then the next piece runs. A new piece counts as
    // one more result even if it failed, and its error is visible through fallo(). The old result
    // is released first, so its statement handle is freed before the next one is allocated.
    bool siguiente() override {
        if (actual_->siguiente()) return true;
        if (++i_ >= piezas_.size()) return false;
        actual_.reset();
        actual_ = ejecutor_(piezas_[i_]);
        return true;
    }
    // Moving the index to the end means the next siguiente finds the cancelled result finished and
    // no piece left, so it returns false.
    void cancela() override {
        actual_->cancela();
        i_ = piezas_.size();
    }

private:
    QStringList piezas_;
    Ejecutor ejecutor_;
    std::unique_ptr<Resultado> actual_;
    // Index of the piece whose result is held in actual_.
    int i_ = 0;
};

// Owns one connection handle. Every statement gets its own handle, which the returned result then
// owns, so a result must not outlive its session.
class SesionOdbc : public Sesion {
public:
    // If the query fails, cualquierColumna_ stays false and only leading fixed-width columns are
    // bound.
    SesionOdbc(SQLHDBC dbc, Motor motor, QString origen) : dbc_(dbc), motor_(motor), origen_(std::move(origen)) {
        SQLUINTEGER extensiones = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &extensiones, sizeof extensiones, nullptr)))
            cualquierColumna_ = (extensiones & SQL_GD_ANY_COLUMN) != 0;
    }
    ~SesionOdbc() override {
        // A transaction left open is undone: the driver refuses to disconnect otherwise.
        if (enTransaccion_) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }

    // SQLite text without parameters is split by DivideLote. Several pieces become a batch that
    // runs each piece, translated by DialectoSqlite, only when it is reached. Text with parameters
    // is sent whole, because its parameters are bound by position to one statement.
    std::unique_ptr<Resultado> ejecuta(const QString& sqlOriginal, const QVariantList& parametros,
                                       int timeout) override {
        if (motor_ == Motor::Sqlite && parametros.isEmpty()) {
            QStringList piezas = DivideLote(sqlOriginal);
            if (piezas.size() > 1)
                return std::make_unique<ResultadoLote>(std::move(piezas), [this, timeout](const QString& pieza) {
                    return ejecutaUna(DialectoSqlite(pieza), {}, timeout);
                });
        }
        return ejecutaUna(motor_ == Motor::Sqlite ? DialectoSqlite(sqlOriginal) : sqlOriginal, parametros, timeout);
    }

    // Allocates a statement, sets a positive timeout in seconds, binds each parameter into its own
    // buffer, then executes. A failed execution is reported through the result's fallo(), while a
    // failed bind frees the handle and throws.
    std::unique_ptr<Resultado> ejecutaUna(const QString& sql, const QVariantList& parametros, int timeout) {
        SQLHSTMT st = nuevaSentencia();
        if (timeout > 0)
            SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
        // Moving these vectors into the result keeps their heap buffers in place, so the addresses
        // bound to the driver stay valid.
        std::vector<std::vector<char>> datos(parametros.size());
        std::vector<SQLLEN> largos(parametros.size());
        for (int i = 0; i < parametros.size(); ++i) {
            if (!enlaza(st, static_cast<SQLUSMALLINT>(i + 1), parametros[i], datos[i], largos[i])) {
                QVector<Error> e = Diagnosticos(SQL_HANDLE_STMT, st, motor_, origen_);
                SQLFreeHandle(SQL_HANDLE_STMT, st);
                throw FalloProveedor(e);
            }
        }
        const SQLRETURN r = SQLExecDirectW(st, const_cast<SQLWCHAR*>(W(sql)), SQL_NTS);
        return std::make_unique<ResultadoOdbc>(st, motor_, origen_, r, std::move(datos), std::move(largos),
                                               QHash<QString, QString>{}, cualquierColumna_);
    }

    // Beginning turns autocommit off. Confirming or undoing ends the work with commit or rollback,
    // then turns autocommit back on. enTransaccion_ changes only when every call succeeded,
    // because a failure throws before it.
    void transaccion(Transaccion t) override {
        SQLRETURN r;
        if (t == Transaccion::Comienza) {
            r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        } else {
            r = SQLEndTran(SQL_HANDLE_DBC, dbc_, t == Transaccion::Confirma ? SQL_COMMIT : SQL_ROLLBACK);
            if (SQL_SUCCEEDED(r))
                r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        }
        if (!SQL_SUCCEEDED(r)) throw FalloProveedor(Diagnosticos(SQL_HANDLE_DBC, dbc_, motor_, origen_));
        enTransaccion_ = t == Transaccion::Comienza;
    }

    // Any schema other than adSchemaTables lists columns. Restrictions 0 to 3 are catalog, schema,
    // table and column; a null or missing one becomes an empty string and so applies no filter.
    // For tables the type filter is never given.
    std::unique_ptr<Resultado> esquema(int schema, const QVariantList& rest) override {
        SQLHSTMT st = nuevaSentencia();
        auto texto = [&](int i) { return rest.value(i).isNull() ? QString() : rest.value(i).toString(); };
        // A file database has no catalog name: a catalog restriction would hide every column.
        QString catalogo = motor_ == Motor::Sqlite ? QString() : texto(0);
        const QString esquemaNombre = texto(1), tabla = texto(2), columna = texto(3);
        // An empty restriction passes a null pointer with length 0, meaning no filter. The
        // pointers stay valid because the local strings outlive the catalog call.
        auto p = [](const QString& s) { return s.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(W(s)); };
        auto l = [](const QString& s) { return static_cast<SQLSMALLINT>(s.isEmpty() ? 0 : SQL_NTS); };
        SQLRETURN r;
        if (schema == adSchemaTables)
            r = SQLTablesW(st, p(catalogo), l(catalogo), p(esquemaNombre), l(esquemaNombre), p(tabla), l(tabla),
                           nullptr, 0);
        else
            r = SQLColumnsW(st, p(catalogo), l(catalogo), p(esquemaNombre), l(esquemaNombre), p(tabla), l(tabla),
                            p(columna), l(columna));
        // Maps both the ODBC 3 and ODBC 2 column names to the ADO schema names; other columns keep
        // the driver's names. A failed catalog call shows up in the result's fallo().
        QHash<QString, QString> nombres{{QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_CATALOG")},
                                        {QStringLiteral("TABLE_QUALIFIER"), QStringLiteral("TABLE_CATALOG")},
                                        {QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_SCHEMA")},
                                        {QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_SCHEMA")},
                                        {QStringLiteral("COLUMN_SIZE"), QStringLiteral("CHARACTER_MAXIMUM_LENGTH")}};
        return std::make_unique<ResultadoOdbc>(st, motor_, origen_, r, std::vector<std::vector<char>>{},
                                               std::vector<SQLLEN>{}, nombres);
    }

    // Asks for the table's key columns in the default catalog and schema, and takes the fourth
    // column, COLUMN_NAME, in the order the driver returns them. Any failure, even while fetching,
    // gives an empty list. The result lives on the stack, so its handle is freed on return.
    QStringList clavePrimaria(const QString& tablaEscrita) override {
        const QString tabla = NombreSinComillas(tablaEscrita);
        SQLHSTMT st = nuevaSentencia();
        const SQLRETURN r = SQLPrimaryKeysW(st, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(W(tabla)), SQL_NTS);
        ResultadoOdbc res(st, motor_, origen_, r, {}, {});
        QStringList clave;
        if (!res.fallo().isEmpty() || !res.hayFilas()) return clave;
        QVector<QVariant> fila;
        try {
            while (res.leeFila(fila)) clave << fila.value(3).toString();
        } catch (const FalloProveedor&) {
            return {};
        }
        return clave;
    }

    // SQL Server switches with USE, the name bracketed and any ] doubled: a]b becomes [a]]b]. Its
    // result is dropped at the end of the block. Other engines set the current catalog attribute.
    void usaBase(const QString& nombre) override {
        if (motor_ == Motor::Sqlite) return;  // one file, one database
        if (motor_ == Motor::SqlServer) {
            QString n = nombre;
            n.replace(QLatin1Char(']'), QLatin1String("]]"));
            auto r = ejecuta(QStringLiteral("USE [") + n + QLatin1Char(']'), {}, 0);
            const QVector<Error> f = r->fallo();
            if (!f.isEmpty()) throw FalloProveedor(f);
            return;
        }
        const SQLRETURN r =
            SQLSetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, const_cast<SQLWCHAR*>(W(nombre)), SQL_NTS);
        if (!SQL_SUCCEEDED(r)) throw FalloProveedor(Diagnosticos(SQL_HANDLE_DBC, dbc_, motor_, origen_));
    }

    QString origen() const override { return origen_; }

private:
    // The caller owns the returned handle. On failure the connection's diagnostics are thrown.
    SQLHSTMT nuevaSentencia() {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st)))
            throw FalloProveedor(Diagnosticos(SQL_HANDLE_DBC, dbc_, motor_, origen_));
        return st;
    }

    // Binds one input parameter. `buf` receives a copy of the value and `largo` its length or null
    // indicator; the driver keeps both addresses until execution ends. Returns false only when the
    // bind fails.
    bool enlaza(SQLHSTMT st, SQLUSMALLINT n, const QVariant& v, std::vector<char>& buf, SQLLEN& largo) {
        auto guarda = [&](const void* p, size_t bytes) {
            buf.assign(static_cast<const char*>(p), static_cast<const char*>(p) + bytes);
        };
        // A null value is bound as a one-character wide varchar with a null indicator; the 2-byte
        // buffer gives the driver a non-null pointer.
        if (v.isNull() || !v.isValid()) {
            largo = SQL_NULL_DATA;
            buf.assign(2, 0);
            return SQL_SUCCEEDED(
                SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, buf.data(), 0, &largo));
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar: {
            // Every integer kind, including Bool as 0 or 1, is widened to a 64-bit signed value.
            const SQLBIGINT x = v.toLongLong();
            guarda(&x, sizeof x);
            largo = 0;
            return SQL_SUCCEEDED(
                SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, buf.data(), 0, &largo));
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double x = v.toDouble();
            guarda(&x, sizeof x);
            largo = 0;
            return SQL_SUCCEEDED(
                SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, buf.data(), 0, &largo));
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            guarda(b.constData(), static_cast<size_t>(b.size()));
            // An empty array still gets a one-byte buffer and a column size of 1, with a length of
            // 0.
            if (buf.empty()) buf.push_back(0);
            largo = b.size();
            return SQL_SUCCEEDED(SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                                  std::max<SQLULEN>(1, b.size()), 0, buf.data(), largo, &largo));
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // SQLite keeps dates as text, so the value falls through to the text bind.
            if (motor_ == Motor::Sqlite) break;  // SQLite keeps dates as text
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = static_cast<SQLSMALLINT>(dt.date().year());
            ts.month = static_cast<SQLUSMALLINT>(dt.date().month());
            ts.day = static_cast<SQLUSMALLINT>(dt.date().day());
            ts.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
            ts.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
            ts.second = static_cast<SQLUSMALLINT>(dt.time().second());
            // Milliseconds become the nanosecond fraction; the bind gives column size 23 and 3
            // decimal digits.
            ts.fraction = static_cast<SQLUINTEGER>(dt.time().msec()) * 1000000u;
            guarda(&ts, sizeof ts);
            largo = 0;
            return SQL_SUCCEEDED(SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23,
                                                  3, buf.data(), 0, &largo));
        }
        default: break;
        }
        // Any other type is bound as wide text. The copy includes the terminator while `largo`
        // excludes it: "abc" gives an 8-byte buffer, largo 6 and column size 3, and an empty
        // string gives a 2-byte buffer, largo 0 and size 1.
        const QString s = TextoDeParametro(v);
        guarda(s.utf16(), static_cast<size_t>(s.size()) * 2 + 2);
        largo = s.size() * 2;
        return SQL_SUCCEEDED(SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                              std::max<SQLULEN>(1, s.size()), 0, buf.data(),
                                              static_cast<SQLLEN>(buf.size()), &largo));
    }

    SQLHDBC dbc_;
    Motor motor_;
    QString origen_;
    // Set by transaccion; the destructor rolls back while it is true.
    bool enTransaccion_ = false;
    bool cualquierColumna_ = false;
};

// The driver's file when installed in the usual folder, else its registered name.
QString Controlador(const char* archivo, const char* nombre) {
    // Folders are tried in this order and the first existing file wins; otherwise the registered
    // name is written in braces, such as {FreeTDS}.
    for (const char* carpeta : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/",
                                "/usr/lib/i386-linux-gnu/odbc/", "/usr/lib/odbc/", "/usr/local/lib/"}) {
        const QString ruta = QString::fromLatin1(carpeta) + QString::fromLatin1(archivo);
        if (QFileInfo::exists(ruta)) return ruta;
    }
    return QLatin1Char('{') + QString::fromLatin1(nombre) + QLatin1Char('}');
}

// Quotes through CitaValorOdbc any value holding ; { or }, or starting or ending with white space.
// Every other value, the empty one included, is written as it is.
QString ValorOdbc(const QString& v) {
    // The driver manager trims any white space at a bare value's edges, not only blanks.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace())))
        return CitaValorOdbc(v);
    return v;
}

// Allocates a connection from the shared environment, sets a positive login timeout in seconds and
// connects without a prompt; the completed output string is not used. On failure the handle is
// freed before throwing, and on success the session owns it.
std::unique_ptr<Sesion> Conecta(const QString& cadenaOdbc, Motor motor, const QString& origen, int loginTimeout) {
    SQLHENV env = Entorno();
    if (env == SQL_NULL_HENV)
        throw FalloProveedor({ErrorSimple(plataforma::kErrFallo, QStringLiteral("No se pudo iniciar ODBC."), origen)});
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        throw FalloProveedor(Diagnosticos(SQL_HANDLE_ENV, env, motor, origen));
    if (loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)),
                          0);
    SQLWCHAR salida[1024];
    SQLSMALLINT largo = 0;
    const SQLRETURN r = SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR*>(W(cadenaOdbc)), SQL_NTS, salida, 1024,
                                          &largo, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        QVector<Error> e = Diagnosticos(SQL_HANDLE_DBC, dbc, motor, origen);
        // A login that runs out of time is a failed connection, not a statement timeout.
        for (Error& x : e)
            if (x.Number == kErrTiempoAgotado) x.Number = plataforma::kErrFallo;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw FalloProveedor(e);
    }
    return std::make_unique<SesionOdbc>(dbc, motor, origen);
}

// Fills the user and password only when the string lacks them.
void Credenciales(QString& uid, QString& pwd, const QString& usuario, const QString& clave) {
    if (uid.isEmpty()) uid = usuario;
    if (pwd.isEmpty()) pwd = clave;
}

}  // namespace

QString CadenaFreeTds(const CadenaConexion& c, const QString& usuario, const QString& clave) {
    QString servidor = c.valor({"Server", "Data Source", "Address", "Addr", "Network Address"}).trimmed();
    QString puerto;
    if (servidor.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) servidor = servidor.mid(4);
    const int coma = servidor.indexOf(QLatin1Char(','));
    if (coma >= 0) {
        puerto = servidor.mid(coma + 1).trimmed();
        servidor = servidor.left(coma).trimmed();
    }
    QString instancia;
    const int barra = servidor.indexOf(QLatin1Char('\\'));
    if (barra >= 0) {
        instancia = servidor.mid(barra);
        servidor = servidor.left(barra);
    }
    if (servidor == QLatin1String(".") || servidor.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 ||
        servidor.isEmpty())
        servidor = QStringLiteral("127.0.0.1");
    QString uid = c.valor({"User ID", "UID", "User"});
    QString pwd = c.valor({"Password", "PWD"});
    Credenciales(uid, pwd, usuario, clave);
    QStringList partes{QStringLiteral("DRIVER=") + Controlador("libtdsodbc.so", "FreeTDS"),
                       QStringLiteral("SERVER=") + ValorOdbc(servidor + instancia)};
    if (!puerto.isEmpty()) partes << QStringLiteral("PORT=") + ValorOdbc(puerto);
    const QString base = c.valor({"Initial Catalog", "Database"});
    if (!base.isEmpty()) partes << QStringLiteral("DATABASE=") + ValorOdbc(base);
    const QString integrada = c.valor({"Integrated Security", "Trusted_Connection"});
    // Any non-empty value other than "false" or "no", in any case, asks for a trusted connection
    // and omits the user and password.
    if (!integrada.isEmpty() && integrada.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
        integrada.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0) {
        partes << QStringLiteral("Trusted_Connection=Yes");
    } else {
        // Both keys are written even when empty.
        partes << QStringLiteral("UID=") + ValorOdbc(uid) << QStringLiteral("PWD=") + ValorOdbc(pwd);
    }
    const QString app = c.valor("Application Name");
    if (!app.isEmpty()) partes << QStringLiteral("APP=") + ValorOdbc(app);
    // Fixed protocol version and UTF-8 client character set; the string always ends in ';'.
    partes << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return partes.join(QLatin1Char(';')) + QLatin1Char(';');
}

namespace {

class SqlServer : public Proveedor {
public:
    // Connects through FreeTDS, then sets the session options. If that fails, the throw destroys
    // `r` before `s`, freeing the statement before the connection is closed.
    std::unique_ptr<Sesion> conecta(const CadenaConexion& c, const QString& usuario, const QString& clave,
                                    int loginTimeout) override {
        const QString origen = QStringLiteral("Proveedor SQL Server");
        std::unique_ptr<Sesion> s = Conecta(CadenaFreeTds(c, usuario, clave), Motor::SqlServer, origen, loginTimeout);
        // The session options the old provider set; truncation must raise its error.
        auto r = s->ejecuta(QStringLiteral("SET ANSI_NULLS, ANSI_PADDING, ANSI_WARNINGS, QUOTED_IDENTIFIER, "
                                           "CONCAT_NULL_YIELDS_NULL ON"),
                            {}, 0);
        const QVector<Error> f = r->fallo();
        if (!f.isEmpty()) throw FalloProveedor(f);
        return s;
    }
};

class Odbc : public Proveedor {
public:
    // Passes the caller's pairs through, dropping Provider and Connect Timeout. An empty UID or
    // PWD, under either spelling, is filled from the arguments, and one is added only when no key
    // of that kind appears and the argument is non-empty. Values already well braced are kept as
    // written.
    std::unique_ptr<Sesion> conecta(const CadenaConexion& c, const QString& usuario, const QString& clave,
                                    int loginTimeout) override {
        QStringList partes;
        bool conUid = false, conPwd = false;
        for (const auto& p : c.pares()) {
            if (p.first.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0) continue;
            if (p.first.compare(QLatin1String("Connect Timeout"), Qt::CaseInsensitive) == 0) continue;
            QString valor = p.second;
            const bool esUid = p.first.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0 ||
                               p.first.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0;
            const bool esPwd = p.first.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
                               p.first.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
            if (esUid && valor.isEmpty()) valor = usuario;
            if (esPwd && valor.isEmpty()) valor = clave;
            conUid |= esUid;
            conPwd |= esPwd;
            partes << p.first + QLatin1Char('=') + (LlavesBienFormadas(valor) ? valor : ValorOdbc(valor));
        }
        if (!conUid && !usuario.isEmpty()) partes << QStringLiteral("UID=") + ValorOdbc(usuario);
        if (!conPwd && !clave.isEmpty()) partes << QStringLiteral("PWD=") + ValorOdbc(clave);
        // A string naming the SQLite driver gets the file engine's dialect, types and error codes.
        const Motor motor =
            c.valor("Driver").contains(QLatin1String("sqlite"), Qt::CaseInsensitive) ? Motor::Sqlite : Motor::Generico;
        return Conecta(partes.join(QLatin1Char(';')) + QLatin1Char(';'), motor, QStringLiteral("Proveedor ODBC"),
                       loginTimeout);
    }
};

}  // namespace

// One shared instance per provider, created on the first call under thread-safe static
// initialization.
std::shared_ptr<Proveedor> ProveedorSqlServer() {
    static auto p = std::make_shared<SqlServer>();
    return p;
}

std::shared_ptr<Proveedor> ProveedorOdbc() {
    static auto p = std::make_shared<Odbc>();
    return p;
}

}  // namespace ado
