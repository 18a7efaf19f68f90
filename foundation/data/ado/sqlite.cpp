// The Access/Jet providers on the sqlite3 C API. Each value is read in its own storage class
// straight from the statement into the caller's row (no text round trip, no second copy).
#include "foundation/data/ado/sqlite.h"

#include "platform/rutas.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ado {

namespace {

const QString kOrigen = QStringLiteral("Proveedor Access");
// Without a statement time limit a busy file is still waited on no longer than this.
constexpr int kEsperaOcupadoMs = 5000;
// Virtual machine steps between two visits of the time-limit check.
constexpr int kPasosEntreControles = 1000;
// DefinedSize of a text column declared without its length, or of an expression.
constexpr int kLargoTextoSinDeclarar = 255;

using Reloj = std::chrono::steady_clock;

// One open file, shared by the session and the results still reading from it: the file is let
// go when the last of them goes.
struct Base {
    sqlite3* db = nullptr;
    // The statement time limit. A call into the engine starts its clock at the progress
    // handler's first visit, so a short call reads no clock at all.
    int limiteMs = 0;
    bool nuevaLlamada = false;
    bool vencido = false;
    Reloj::time_point inicio;
    int esperaMs = -1;

    ~Base() {
        if (db) sqlite3_close_v2(db);
    }
    void fijaLimite(int segundos) {
        limiteMs = segundos > 0 ? std::min(segundos, std::numeric_limits<int>::max() / 1000) * 1000 : 0;
        // A busy file is waited on up to the statement's limit, never endlessly.
        const int espera = limiteMs > 0 ? limiteMs : kEsperaOcupadoMs;
        if (espera != esperaMs) {
            sqlite3_busy_timeout(db, espera);
            esperaMs = espera;
        }
    }
    int paso(sqlite3_stmt* st) {
        nuevaLlamada = true;
        vencido = false;
        return sqlite3_step(st);
    }
};

int Progreso(void* p) {
    Base* b = static_cast<Base*>(p);
    if (b->limiteMs <= 0) return 0;
    const Reloj::time_point ahora = Reloj::now();
    if (b->nuevaLlamada) {
        b->nuevaLlamada = false;
        b->inicio = ahora;
        return 0;
    }
    if (ahora - b->inicio <= std::chrono::milliseconds(b->limiteMs)) return 0;
    b->vencido = true;
    return 1;  // interrupts the statement
}

Error ErrorDe(const Base& b, int rc) {
    Error e;
    const int primario = rc & 0xff;
    e.NativeError = primario;
    e.Source = kOrigen;
    e.Description = QString::fromUtf8(sqlite3_errmsg(b.db));
    if (e.Description.isEmpty()) e.Description = QString::fromUtf8(sqlite3_errstr(rc));
    if (primario == SQLITE_INTERRUPT && b.vencido) {
        e.Number = kErrTiempoAgotado;
        e.SQLState = QStringLiteral("HYT00");
        e.Description = QStringLiteral("Se agotó el tiempo de espera de la consulta.");
    } else if (e.Description.contains(QLatin1String("no such table"), Qt::CaseInsensitive)) {
        e.Number = plataforma::kErrNoTabla;
        e.SQLState = kJetNoTabla;
    } else if (primario == SQLITE_CONSTRAINT) {
        e.Number = plataforma::kErrIntegridad;
        e.SQLState = kJetDuplicado;
    } else if (primario == SQLITE_NOTADB || primario == SQLITE_CORRUPT) {
        e.Number = plataforma::kErrFallo;
        e.SQLState = kJetFormatoNoReconocido;
    } else {
        // Syntax errors, unknown columns and the like come as the general error.
        e.Number = primario == SQLITE_ERROR ? plataforma::kErrComando : plataforma::kErrFallo;
        e.SQLState = QStringLiteral("HY000");
    }
    return e;
}

[[noreturn]] void FallaArchivo(QLatin1String estado, const QString& texto) {
    Error e;
    e.Number = plataforma::kErrFallo;
    e.Description = texto;
    e.Source = kOrigen;
    e.SQLState = estado;
    e.NativeError = QString(estado).toInt();
    throw FalloProveedor({e});
}

// A value of type T put in `v`; setValue reuses the storage when `v` already holds a T.
template <typename T>
inline void Pon(QVariant& v, T x) {
    v.setValue(x);
}

inline void PonEntero(QVariant& v, qint64 x) {
    if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
        Pon<int>(v, static_cast<int>(x));
    else
        Pon<qlonglong>(v, x);
}

// Well-formed UTF-8 into UTF-16 at `salida` (room for `n` units): the units written, or -1 at
// the first malformed sequence (the caller then leaves it to Qt's decoder and its replacement
// characters), so the result is always QString::fromUtf8's. Most text is ASCII: it is taken
// sixteen or eight bytes at a time.
qsizetype DecodificaUtf8(const char* texto, qsizetype n, char16_t* salida) {
    const auto* s = reinterpret_cast<const unsigned char*>(texto);
    const unsigned char* const fin = s + n;
    char16_t* o = salida;
    // Qt drops a leading byte-order mark: that text goes to Qt too.
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return -1;
    while (s < fin) {
#if defined(__SSE2__)
        if (fin - s >= 16) {
            // Sixteen bytes widened at once; the output stays behind the input, so it has room.
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i cero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(b, cero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(b, cero));
            const unsigned altos = static_cast<unsigned>(_mm_movemask_epi8(b));
            const int ascii = altos ? __builtin_ctz(altos) : 16;
            s += ascii;
            o += ascii;
            if (ascii == 16) continue;
        }
#endif
        if (fin - s >= 8) {
            uint64_t ocho;
            std::memcpy(&ocho, s, 8);
            if ((ocho & 0x8080808080808080ull) == 0) {
#if defined(__SSE2__)
                const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
#else
                for (int k = 0; k < 8; ++k) o[k] = s[k];
#endif
                o += 8;
                s += 8;
                continue;
            }
        }
        const unsigned c = *s;
        if (c < 0x80) {
            *o++ = static_cast<char16_t>(c);
            ++s;
            continue;
        }
        auto sigue = [&](int i) { return (s[i] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c < 0xE0) {
            if (fin - s < 2 || !sigue(1)) return -1;
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (fin - s < 3 || !sigue(1) || !sigue(2)) return -1;
            const unsigned u = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return -1;
            *o++ = static_cast<char16_t>(u);
            s += 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (fin - s < 4 || !sigue(1) || !sigue(2) || !sigue(3)) return -1;
            const char32_t u = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF) return -1;
            *o++ = QChar::highSurrogate(u);
            *o++ = QChar::lowSurrogate(u);
            s += 4;
        } else {
            return -1;
        }
    }
    return o - salida;
}

// Whether a statement changes rows, by its first keyword past blanks and comments.
bool EsCambio(const char* sql) {
    const char* p = sql;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* fin = std::strstr(p + 2, "*/");
            p = fin ? fin + 2 : p + std::strlen(p);
        } else {
            break;
        }
    }
    for (const char* k : {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"}) {
        const size_t n = std::strlen(k);
        if (qstrnicmp(p, k, n) == 0 && !std::isalnum(static_cast<unsigned char>(p[n])) && p[n] != '_') return true;
    }
    return false;
}

Columna Describe(sqlite3_stmt* st, int i, bool conFila) {
    Columna c;
    c.nombre = QString::fromUtf8(sqlite3_column_name(st, i));
    const char* declarado = sqlite3_column_decltype(st, i);
    const QString d = declarado ? QString::fromUtf8(declarado) : QString();
    if (!TipoDeclaradoSqlite(d, kLargoTextoSinDeclarar, c.tipo, c.tamano)) {
        // An expression or an undeclared type: the first row's storage class tells.
        switch (conFila ? sqlite3_column_type(st, i) : SQLITE_NULL) {
        case SQLITE_INTEGER: TipoDeclaradoSqlite(QStringLiteral("INTEGER"), 0, c.tipo, c.tamano); break;
        case SQLITE_FLOAT: TipoDeclaradoSqlite(QStringLiteral("DOUBLE"), 0, c.tipo, c.tamano); break;
        case SQLITE_BLOB: TipoDeclaradoSqlite(QStringLiteral("BLOB"), 0, c.tipo, c.tamano); break;
        case SQLITE_TEXT: TipoDeclaradoSqlite(QStringLiteral("TEXT"), 0, c.tipo, c.tamano); break;
        default:
            c.tipo = adVarWChar;
            c.tamano = kLargoTextoSinDeclarar;
            break;
        }
    }
    static const QRegularExpression precision(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = precision.match(d);
    if (m.hasMatch()) {
        c.precision = m.captured(1).toInt();
        c.escala = m.captured(2).toInt();
    } else {
        c.precision = c.tamano;
    }
    return c;
}

// The results of a batch: one statement prepared and run at a time, in order.
class ResultadoSqlite : public Resultado {
public:
    ResultadoSqlite(std::shared_ptr<Base> base, QString lote, QList<TramoLote> piezas, QVariantList parametros,
                    int timeout)
        : base_(std::move(base)),
          lote_(std::move(lote)),
          piezas_(std::move(piezas)),
          parametros_(std::move(parametros)),
          timeout_(timeout) {
        avanza();  // with nothing to run, an empty count
    }
    ~ResultadoSqlite() override { sqlite3_finalize(st_); }

    QVector<Error> fallo() const override { return fallo_; }
    bool hayFilas() const override { return filas_; }
    const std::vector<Columna>& columnas() const override { return cols_; }
    int64_t filasAfectadas() const override { return afectadas_; }

    bool leeFila(QVector<QVariant>& fila) override {
        if (!filas_ || finFilas_) return false;
        if (pendiente_) {
            pendiente_ = false;
        } else {
            base_->fijaLimite(timeout_);
            const int rc = base_->paso(st_);
            if (rc == SQLITE_DONE) {
                finFilas_ = true;
                return false;
            }
            if (rc != SQLITE_ROW) {
                finFilas_ = true;
                throw FalloProveedor({ErrorDe(*base_, rc)});
            }
        }
        const int n = static_cast<int>(cols_.size());
        if (fila.size() != n) fila.resize(n);
        QVariant* v = fila.data();
        for (int i = 0; i < n; ++i) lee(i, v[i]);
        return true;
    }

    bool siguiente() override { return avanza(); }

    void cancela() override {
        sqlite3_finalize(st_);
        st_ = nullptr;
        resto_ = nullptr;
        pieza_ = piezas_.size();
        filas_ = false;
    }

private:
    // Finishes the current statement and runs the next one of the batch; false when none is left.
    bool avanza() {
        sqlite3_finalize(st_);
        st_ = nullptr;
        fallo_.clear();
        cols_.clear();
        lecturas_.clear();
        filas_ = pendiente_ = finFilas_ = false;
        afectadas_ = -1;
        for (;;) {
            if (!resto_ || *resto_ == '\0') {
                if (++pieza_ >= piezas_.size()) return false;
                // One piece at a time is copied out of the batch.
                const TramoLote& t = piezas_[pieza_];
                texto_ = DialectoSqlite(t.desde == 0 && t.largo == lote_.size() ? lote_ : lote_.mid(t.desde, t.largo))
                             .toUtf8();
                resto_ = texto_.constData();
            }
            const char* cola = nullptr;
            const int largo = static_cast<int>(texto_.constData() + texto_.size() - resto_);
            const int rc = sqlite3_prepare_v3(base_->db, resto_, largo, 0, &st_, &cola);
            if (rc != SQLITE_OK) {
                fallo_ = {ErrorDe(*base_, rc)};
                sqlite3_finalize(st_);
                st_ = nullptr;
                resto_ = nullptr;  // the rest of this piece cannot be told apart
                return true;
            }
            resto_ = cola;
            if (st_) break;  // else only blanks or comments were left
        }
        if (!parametros_.isEmpty()) {
            const QVariantList parametros = std::exchange(parametros_, {});
            for (int i = 0; i < parametros.size(); ++i) {
                const int rc = enlaza(i + 1, parametros[i]);
                if (rc != SQLITE_OK) {
                    fallo_ = {ErrorDe(*base_, rc)};
                    return true;
                }
            }
        }
        base_->fijaLimite(timeout_);
        const int rc = base_->paso(st_);
        const int n = sqlite3_column_count(st_);
        if (rc == SQLITE_ROW || (rc == SQLITE_DONE && n > 0)) {
            filas_ = true;
            pendiente_ = rc == SQLITE_ROW;
            finFilas_ = rc == SQLITE_DONE;
            cols_.reserve(n);
            for (int i = 0; i < n; ++i) {
                cols_.push_back(Describe(st_, i, pendiente_));
                lecturas_.push_back(LecturaDe(cols_.back().tipo));
            }
        } else if (rc == SQLITE_DONE) {
            afectadas_ = EsCambio(sqlite3_sql(st_)) ? sqlite3_changes64(base_->db) : -1;
        } else {
            fallo_ = {ErrorDe(*base_, rc)};
        }
        return true;
    }

    int enlaza(int n, const QVariant& v) {
        if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st_, n);
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar: return sqlite3_bind_int64(st_, n, v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: return sqlite3_bind_double(st_, n, v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob64(st_, n, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
        }
        default: break;
        }
        // Dates are kept as text, as the file's own rows keep them.
        const QByteArray t = TextoDeParametro(v).toUtf8();
        return sqlite3_bind_text64(st_, n, t.constData(), static_cast<sqlite3_uint64>(t.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }

    // One call into the statement per column; the value object is then read without the
    // connection's bookkeeping (it is opened without a mutex and used by one thread).
    void lee(int i, QVariant& v) {
        const Lectura l = lecturas_[static_cast<size_t>(i)];
        sqlite3_value* x = sqlite3_column_value(st_, i);
        switch (sqlite3_value_type(x)) {
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_value_int64(x);
            if (l == Lectura::Logico)
                Pon<bool>(v, n != 0);
            else if (l == Lectura::Real)
                Pon<double>(v, static_cast<double>(n));
            else if (l == Lectura::Entero64)
                Pon<qlonglong>(v, n);
            else
                PonEntero(v, n);
            return;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(x);
            if (l == Lectura::Logico)
                Pon<bool>(v, d != 0);
            else
                Pon<double>(v, d);
            return;
        }
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(x));
            const int n = sqlite3_value_bytes(x);
            if (EsFecha(l))
                v = FechaDeTextoSqlite(QString::fromUtf8(p, n));
            else
                ponTexto(v, p, n);
            return;
        }
        case SQLITE_BLOB: {
            const char* p = static_cast<const char*>(sqlite3_value_blob(x));
            const int n = sqlite3_value_bytes(x);
            v = QByteArray(p ? p : "", n);
            return;
        }
        default:
            if (v.metaType() != QMetaType::fromType<std::nullptr_t>()) v = Nulo();
            return;
        }
    }

    // Text put into the storage of the previous row's value when nobody else holds it and it is
    // not far larger than needed; else into a new string. It is decoded in place: going through
    // a scratch buffer cost a copy that stalls on the stores just made.
    void ponTexto(QVariant& v, const char* p, int n) {
        if (v.isDetached() && v.metaType() == QMetaType::fromType<QString>()) {
            QString& s = *static_cast<QString*>(const_cast<void*>(v.constData()));
            const qsizetype cabe = s.capacity();
            if (s.isDetached() && cabe >= n && (cabe <= 4096 || cabe <= 4 * qsizetype(n))) {
                s.resize(n);
                const qsizetype k = DecodificaUtf8(p, n, reinterpret_cast<char16_t*>(s.data()));
                if (k < 0)
                    s = QString::fromUtf8(p, n);
                else if (k != n)
                    s.truncate(k);
                return;
            }
        }
        QString s(n, Qt::Uninitialized);
        const qsizetype k = DecodificaUtf8(p, n, reinterpret_cast<char16_t*>(s.data()));
        if (k < 0)
            s = QString::fromUtf8(p, n);
        else if (k != n)
            s.truncate(k);
        v = std::move(s);
    }

    std::shared_ptr<Base> base_;
    QString lote_;
    QList<TramoLote> piezas_;
    QVariantList parametros_;  // bound to the batch's first statement
    int timeout_;
    qsizetype pieza_ = -1;
    QByteArray texto_;             // the current piece, in UTF-8
    const char* resto_ = nullptr;  // what is left of it to prepare
    sqlite3_stmt* st_ = nullptr;
    QVector<Error> fallo_;
    std::vector<Columna> cols_;
    std::vector<Lectura> lecturas_;
    bool filas_ = false;
    bool pendiente_ = false;  // the first row was stepped to when the statement ran
    bool finFilas_ = false;
    int64_t afectadas_ = -1;
};

// ODBC's type number for a column type, as the schema answers give it.
int TipoOdbc(int tipo) {
    switch (tipo) {
    case adInteger: return SQL_INTEGER;
    case adSmallInt: return SQL_SMALLINT;
    case adUnsignedTinyInt: return SQL_TINYINT;
    case adBigInt: return SQL_BIGINT;
    case adBoolean: return SQL_BIT;
    case adDouble: return SQL_DOUBLE;
    case adCurrency:
    case adNumeric: return SQL_NUMERIC;
    case adDate: return SQL_TYPE_TIMESTAMP;
    case adWChar: return SQL_WCHAR;
    case adLongVarWChar: return SQL_WLONGVARCHAR;
    case adLongVarBinary: return SQL_LONGVARBINARY;
    default: return SQL_WVARCHAR;
    }
}

class SesionSqlite : public Sesion {
public:
    explicit SesionSqlite(std::shared_ptr<Base> base) : base_(std::move(base)) {}
    ~SesionSqlite() override {
        // A transaction left open is undone.
        if (!sqlite3_get_autocommit(base_->db)) sqlite3_exec(base_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::unique_ptr<Resultado> ejecuta(const QString& sql, const QVariantList& parametros, int timeout) override {
        // Parameters belong to one statement: a batch with them is not split.
        QList<TramoLote> piezas = parametros.isEmpty() ? TramosLote(sql) : QList<TramoLote>{{0, sql.size()}};
        return std::make_unique<ResultadoSqlite>(base_, sql, std::move(piezas), parametros, timeout);
    }

    void transaccion(Transaccion t) override {
        // As with the driver's autocommit switch: beginning twice, or ending none, does nothing.
        const bool abierta = !sqlite3_get_autocommit(base_->db);
        const char* sql = nullptr;
        if (t == Transaccion::Comienza && !abierta)
            sql = "BEGIN";
        else if (t == Transaccion::Confirma && abierta)
            sql = "COMMIT";
        else if (t == Transaccion::Deshace && abierta)
            sql = "ROLLBACK";
        if (!sql) return;
        base_->fijaLimite(0);
        const int rc = sqlite3_exec(base_->db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw FalloProveedor({ErrorDe(*base_, rc)});
    }

    std::unique_ptr<Resultado> esquema(int schema, const QVariantList& rest) override {
        auto texto = [&](int i) { return rest.value(i).isNull() ? QString() : rest.value(i).toString(); };
        // A file database has no catalog or schema names: those restrictions are ignored.
        const QString tabla = texto(2);
        const QString cuarto = texto(3);                  // table type, or column name
        std::vector<std::pair<QString, QString>> tablas;  // name, type
        {
            QVector<QVariant> fila;
            auto r =
                ejecuta(QStringLiteral("SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table', "
                                       "'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND (? = '' OR name = ? "
                                       "COLLATE NOCASE) ORDER BY name"),
                        {tabla, tabla}, 0);
            if (!r->fallo().isEmpty()) throw FalloProveedor(r->fallo());
            while (r->leeFila(fila)) tablas.emplace_back(fila[0].toString(), fila[1].toString());
        }
        auto col = [](const char* nombre, int tipo, int32_t tamano = 0) {
            Columna c;
            c.nombre = QString::fromLatin1(nombre);
            c.tipo = tipo;
            c.tamano = tamano;
            return c;
        };
        ResultadoEnMemoria::Parte p;
        if (schema == adSchemaTables) {
            p.columnas = {col("TABLE_CATALOG", adVarWChar, 128), col("TABLE_SCHEMA", adVarWChar, 128),
                          col("TABLE_NAME", adVarWChar, 128), col("TABLE_TYPE", adVarWChar, 32),
                          col("REMARKS", adVarWChar, 255)};
            for (const auto& [nombre, tipo] : tablas)
                if (cuarto.isEmpty() || cuarto.compare(tipo, Qt::CaseInsensitive) == 0)
                    p.filas.push_back({Nulo(), Nulo(), nombre, tipo, Nulo()});
        } else {
            p.columnas = {col("TABLE_CATALOG", adVarWChar, 128),
                          col("TABLE_SCHEMA", adVarWChar, 128),
                          col("TABLE_NAME", adVarWChar, 128),
                          col("COLUMN_NAME", adVarWChar, 128),
                          col("DATA_TYPE", adSmallInt, 2),
                          col("TYPE_NAME", adVarWChar, 128),
                          col("CHARACTER_MAXIMUM_LENGTH", adInteger, 4),
                          col("NUMERIC_PRECISION", adInteger, 4),
                          col("NUMERIC_SCALE", adSmallInt, 2),
                          col("NULLABLE", adSmallInt, 2),
                          col("COLUMN_DEF", adVarWChar, 255),
                          col("ORDINAL_POSITION", adInteger, 4),
                          col("IS_NULLABLE", adVarWChar, 3)};
            for (const auto& t : tablas) {
                auto r = ejecuta(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value FROM "
                                                "pragma_table_info(?) WHERE (? = '' OR name = ? COLLATE NOCASE) "
                                                "ORDER BY cid"),
                                 {t.first, cuarto, cuarto}, 0);
                if (!r->fallo().isEmpty()) continue;  // a view that no longer compiles lists nothing
                QVector<QVariant> f;
                while (r->leeFila(f)) {
                    Columna c;
                    if (!TipoDeclaradoSqlite(f[2].toString(), kLargoTextoSinDeclarar, c.tipo, c.tamano)) {
                        c.tipo = adVarWChar;
                        c.tamano = kLargoTextoSinDeclarar;
                    }
                    const bool nulos = f[3].toInt() == 0;
                    p.filas.push_back({Nulo(), Nulo(), t.first, f[1], TipoOdbc(c.tipo), f[2], c.tamano, c.tamano, 0,
                                       nulos ? 1 : 0, f[4], f[0].toInt() + 1,
                                       nulos ? QStringLiteral("YES") : QStringLiteral("NO")});
                }
            }
        }
        std::vector<ResultadoEnMemoria::Parte> partes;
        partes.push_back(std::move(p));
        return std::make_unique<ResultadoEnMemoria>(std::move(partes));
    }

    QStringList clavePrimaria(const QString& tabla) override {
        QStringList clave;
        try {
            auto r = ejecuta(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
                             {NombreSinComillas(tabla)}, 0);
            if (!r->fallo().isEmpty()) return {};
            QVector<QVariant> f;
            while (r->leeFila(f)) clave << f[0].toString();
        } catch (const FalloProveedor&) {
            return {};
        }
        return clave;
    }

    void usaBase(const QString&) override {}  // one file, one database

    QString origen() const override { return kOrigen; }

private:
    std::shared_ptr<Base> base_;
};

// Windows forms of a file name: "C:\a\b.mdb" → "/a/b.mdb".
QString RutaArchivo(QString ruta) {
    ruta = ruta.trimmed();
    static const QRegularExpression unidad(QStringLiteral(R"(^[A-Za-z]:[\\/])"));
    if (unidad.match(ruta).hasMatch()) ruta = ruta.mid(2);
    if (ruta.contains(QLatin1Char('\\')) && !ruta.contains(QLatin1Char('/')))
        ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    else if (unidad.match(ruta).hasMatch() || ruta.startsWith(QLatin1Char('\\')))
        ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ruta;
}

class Access : public Proveedor {
public:
    std::unique_ptr<Sesion> conecta(const CadenaConexion& c, const QString&, const QString&, int) override {
        // Names written on Windows match the file whatever their case.
        const QString ruta = plataforma::ResuelveRuta(RutaArchivo(c.valor({"Data Source", "DBQ"})));
        const QFileInfo fi(ruta);
        if (ruta.isEmpty() || !fi.absoluteDir().exists())
            FallaArchivo(kJetRutaNoValida, QStringLiteral("'%1' no es una ruta válida. Asegúrese de que la ruta de "
                                                          "acceso está escrita correctamente.")
                                               .arg(fi.absolutePath()));
        if (!fi.exists())
            FallaArchivo(kJetArchivoNoEncontrado, QStringLiteral("No se pudo encontrar el archivo '%1'.").arg(ruta));
        const QString noAbre = QStringLiteral(
                                   "El motor de base de datos no puede abrir el archivo '%1'. Ya está abierto "
                                   "en modo exclusivo por otro usuario o necesita permiso para ver sus datos.")
                                   .arg(ruta);
        QFile f(ruta);
        if (fi.isDir() || !f.open(QIODevice::ReadOnly)) FallaArchivo(kJetNoSePuedeAbrir, noAbre);
        const QByteArray cabecera = f.read(16);
        f.close();
        const QString formato = QStringLiteral("Formato de base de datos no reconocido '%1'.").arg(ruta);
        if (cabecera != QByteArray("SQLite format 3\0", 16)) FallaArchivo(kJetFormatoNoReconocido, formato);

        auto base = std::make_shared<Base>();
        // Never SQLITE_OPEN_CREATE; an absolute path is never read as a URI.
        const int rc = sqlite3_open_v2(QFile::encodeName(fi.absoluteFilePath()).constData(), &base->db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) FallaArchivo(kJetNoSePuedeAbrir, noAbre);
        sqlite3_extended_result_codes(base->db, 0);
        // The file may come from anywhere: its schema cannot be used to damage it.
        sqlite3_db_config(base->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(base->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_progress_handler(base->db, kPasosEntreControles, Progreso, base.get());
        base->fijaLimite(0);
        // The schema is read now: a damaged file fails here, not at its first statement.
        const int r = sqlite3_exec(base->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (r != SQLITE_OK) {
            const int primario = r & 0xff;
            if (primario == SQLITE_NOTADB || primario == SQLITE_CORRUPT) FallaArchivo(kJetFormatoNoReconocido, formato);
            throw FalloProveedor({ErrorDe(*base, r)});
        }
        return std::make_unique<SesionSqlite>(std::move(base));
    }
};

}  // namespace

bool TipoDeclaradoSqlite(const QString& declarado, int32_t largoSinDeclarar, int& tipo, int32_t& tamano) {
    const QString d = declarado.trimmed().toUpper();
    if (d.isEmpty()) return false;
    static const QRegularExpression largo(QStringLiteral(R"(\(\s*(\d+))"));
    const auto m = largo.match(d);
    const int32_t n = m.hasMatch() ? m.captured(1).toInt() : 0;
    auto empieza = [&](const char* p) { return d.startsWith(QLatin1String(p)); };
    auto es = [&](int t, int32_t s) {
        tipo = t;
        tamano = s;
        return true;
    };
    if (d.contains(QLatin1String("CHAR")))
        return es((empieza("CHAR") || empieza("NCHAR")) ? adWChar : adVarWChar, n > 0 ? n : largoSinDeclarar);
    if (empieza("TEXT") || empieza("MEMO") || d.contains(QLatin1String("CLOB")))
        return n > 0 ? es(adVarWChar, n) : es(adLongVarWChar, 536870910);
    if (empieza("BIGINT")) return es(adBigInt, 8);
    if (empieza("SMALLINT")) return es(adSmallInt, 2);
    if (empieza("TINYINT") || empieza("BYTE")) return es(adUnsignedTinyInt, 1);
    if (empieza("BIT") || empieza("BOOL")) return es(adBoolean, 2);
    if (d.contains(QLatin1String("INT")) || empieza("LONG") || empieza("COUNTER")) return es(adInteger, 4);
    if (empieza("MONEY") || empieza("CURRENCY") || empieza("SMALLMONEY")) return es(adCurrency, 8);
    if (empieza("DECIMAL") || empieza("NUMERIC")) return es(adNumeric, 19);
    if (empieza("REAL") || empieza("FLOAT") || empieza("DOUBLE") || empieza("SINGLE")) return es(adDouble, 8);
    if (empieza("DATE") || empieza("TIME") || empieza("SMALLDATETIME")) return es(adDate, 8);
    if (empieza("BLOB") || empieza("BINARY") || empieza("VARBINARY") || empieza("IMAGE") || empieza("LONGBINARY"))
        return es(adLongVarBinary, 1073741823);
    return false;
}

QVariant FechaDeTextoSqlite(const QString& t) {
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) return QVariant(dt);
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return QVariant(QDateTime(d, QTime(0, 0)));
    return QVariant(t);
}

std::shared_ptr<Proveedor> ProveedorAccess() {
    static auto p = std::make_shared<Access>();
    return p;
}

}  // namespace ado
