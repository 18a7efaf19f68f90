// The sqlite3 backend's own edges: time limits, a busy file, damaged files, large values, values
// kept by the caller while the recordset moves on, schema answers, and the ODBC road to the
// same file.
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/data/ado/ado.h"
#include "tests/support/apoyo.h"
#include "tests/support/sqlite_prueba.h"

using namespace ado;
using plataforma::ErrorApp;
using pruebas::NumeroDe;

namespace {

// Fixture whose SetUp fills the test file with the tables the tests below read: a keyed
// configuration table, a table whose columns hold values of different storage classes, an empty
// table for large values, 3000 numbered rows and a view over them.
class Nativo : public pruebas::ArchivoJet {
protected:
    void SetUp() override {
        // Each NUMEROS row carries 200 characters of padding, about 600000 bytes in all, so the
        // file easily passes the 100000 bytes the damaged-file test asks for. MIXTA keeps an
        // integer wider than 32 bits, a text and a NULL in its INTEGER column, and a real, an
        // integer and a one-byte blob in its untyped X column.
        Prepara(R"(
            CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL PRIMARY KEY, VALOR VARCHAR(255) NOT NULL,
                                           VALORAUX TEXT);
            INSERT INTO TA_CONFIGURACION VALUES ('Servidor', 'srv1', NULL);
            CREATE TABLE MIXTA (I INTEGER, T VARCHAR(10), X);
            INSERT INTO MIXTA VALUES (3000000000, 'a', 1.5), ('texto', 'b', 2), (NULL, 'c', x'00');
            CREATE TABLE BLOBS (B BLOB, M TEXT);
            CREATE TABLE NUMEROS (N INTEGER, RELLENO VARCHAR(200));
            WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 3000)
                INSERT INTO NUMEROS SELECT n, printf('%0200d', n) FROM s;
            CREATE VIEW V_NUMEROS AS SELECT N FROM NUMEROS;)");
    }
};

}  // namespace

TEST_F(Nativo, SentenciaQuePasaSuTiempoSeInterrumpe) {
    Connection cn;
    cn.Open(cadena_);
    // One second is far too short for the statement below, which counts up to four billion, so the
    // limit must cut it off rather than let it finish.
    cn.setCommandTimeout(1);
    const QString larga =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
        "SELECT count(*) FROM c";
    // NumeroDe yields the number of the error the lambda raises, so the timeout must surface as
    // that exact number and not as a general failure.
    EXPECT_EQ(NumeroDe([&] { cn.Execute(larga); }), plataforma::HR(0x80040E31u));
    // One entry only: the interrupted statement records a single error, whose number matches the
    // one raised and whose SQLState is HYT00.
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(cn.Errors()[0].Number, plataforma::HR(0x80040E31u));
    EXPECT_EQ(cn.Errors()[0].SQLState, "HYT00");
    // a streaming recordset too, and the connection goes on afterwards
    Recordset rs;
    // A forward-only, read-only open streams, so the long count runs in the first step of the
    // open; the limit must still apply there, and the recordset must stay closed afterwards.
    EXPECT_EQ(NumeroDe([&] { rs.Open(larga, &cn, adOpenForwardOnly, adLockReadOnly); }), plataforma::HR(0x80040E31u));
    EXPECT_EQ(rs.State(), adStateClosed);
    // The interrupted statement leaves nothing behind on the connection: the next statement runs
    // and sees all 3000 rows.
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 3000);
}

TEST_F(Nativo, ArchivoOcupadoSeEsperaHastaElLimite) {
    Connection cn;
    cn.Open(cadena_);
    sqlite3* otro = nullptr;
    // A second raw sqlite3 handle on the same file; its exclusive transaction holds the lock, so
    // any write through cn finds the file busy.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta_).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    cn.setCommandTimeout(1);
    // With a one-second limit the update gives up while the lock is still held, and it comes back
    // as the general failure number with a description.
    EXPECT_EQ(NumeroDe([&] { cn.Execute("UPDATE NUMEROS SET N = N WHERE N = 1"); }), plataforma::kErrFallo);
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_FALSE(cn.Errors()[0].Description.isEmpty());
    // Once the lock is released, the same update goes through and reports one changed row, since N
    // = 1 occurs once.
    ASSERT_EQ(sqlite3_exec(otro, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(otro);
    int32_t n = 0;
    cn.Execute("UPDATE NUMEROS SET N = N WHERE N = 1", &n);
    EXPECT_EQ(n, 1);
}

// CommandTimeout counts seconds: a file another connection holds for a second and a half is
// waited on under a limit of 3; with no limit (0) a busy file is waited on for 5 seconds, and
// no longer. Each case on a file of its own, all at once, so the waits overlap.
TEST_F(Nativo, ArchivoOcupadoSeEsperaLosSegundosDelLimite) {
    struct Caso {
        const char* nombre;
        int limite;      // seconds
        int retenidoMs;  // how long the other connection holds the file at most
        bool corre;      // the statement gets through
    } casos[] = {
        {"retenido 1,5 s, límite 3 s", 3, 1500, true},
        {"retenido 3 s, sin límite", 0, 3000, true},
        {"retenido más de 5 s, sin límite", 0, 9000, false},
    };
    // Three cases, so three files, three connections and six threads.
    constexpr int n = sizeof casos / sizeof casos[0];
    // State one case shares between its two threads: m guards termino, error and filas, and cv
    // wakes the thread holding the lock as soon as the statement has finished.
    struct Marcha {
        Connection cn;
        sqlite3* otro = nullptr;
        std::mutex m;
        std::condition_variable cv;
        bool termino = false;
        // Stays -1 until the statement thread stores its result; 0 then means the update ran.
        int32_t error = -1;
        int32_t filas = 0;
    } marchas[n];
    // Opened before the file is taken: only the statement waits.
    for (int i = 0; i < n; ++i) {
        // Each case works on its own copy of the file, so the three locks do not block one another
        // and the cases can wait at the same time.
        const QString ruta = dir_.filePath(QStringLiteral("ocupado%1.mdb").arg(i));
        ASSERT_TRUE(QFile::copy(ruta_, ruta));
        marchas[i].cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ruta + ";");
        marchas[i].cn.setCommandTimeout(casos[i].limite);
        ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta).constData(), &marchas[i].otro), SQLITE_OK);
        // The lock is taken only after cn has opened, so the open itself never meets a busy file.
        ASSERT_EQ(sqlite3_exec(marchas[i].otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    std::vector<std::thread> hilos;
    for (int i = 0; i < n; ++i) {
        Marcha& m = marchas[i];
        const int retenidoMs = casos[i].retenidoMs;
        // The other connection lets go when its time is up, or once the statement has given up.
        hilos.emplace_back([&m, retenidoMs] {
            std::unique_lock<std::mutex> l(m.m);
            m.cv.wait_for(l, std::chrono::milliseconds(retenidoMs), [&] { return m.termino; });
            sqlite3_exec(m.otro, "COMMIT", nullptr, nullptr, nullptr);
        });
        hilos.emplace_back([&m] {
            // The result is kept in locals during the call and stored under the lock in one step,
            // so the holding thread never sees half of it.
            int32_t error = 0, filas = 0;
            try {
                m.cn.Execute("UPDATE NUMEROS SET N = N WHERE N = 1", &filas);
            } catch (const ErrorApp& e) {
                error = e.numero();
            }
            std::lock_guard<std::mutex> l(m.m);
            m.error = error;
            m.filas = filas;
            m.termino = true;
            m.cv.notify_all();
        });
    }
    // Every thread is joined before any check, so the whole test takes about as long as its
    // longest case rather than the sum of all three.
    for (std::thread& h : hilos) h.join();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(casos[i].nombre);
        // The raw handle is closed only here, after its holding thread has made its last use of it
        // in the COMMIT.
        sqlite3_close(marchas[i].otro);
        EXPECT_EQ(marchas[i].error, casos[i].corre ? 0 : plataforma::kErrFallo);
        EXPECT_EQ(marchas[i].filas, casos[i].corre ? 1 : 0);
    }
}

TEST_F(Nativo, ArchivosDanadosDanUnErrorLimpio) {
    const QByteArray sano = pruebas::LeeBytes(ruta_);
    ASSERT_GT(sano.size(), 100000);
    // A fixed seed gives the same garbage on every run, so any failure can be repeated.
    QRandomGenerator azar(20240115);
    auto basura = [&](qsizetype n) {
        QByteArray b(n, '\0');
        for (char& c : b) c = static_cast<char>(azar.bounded(256));
        return b;
    };
    struct Caso {
        const char* nombre;
        QByteArray bytes;
        bool formato;  // the open itself must say "not a database" (3343)
    };
    QByteArray paginas = sano;
    // Starting at byte 8192 and moving in steps of 4096, each step overwrites 512 bytes until
    // fewer than 512 remain. The first 8192 bytes stay whole, so the file still opens, and the
    // damage is met only when later data is read.
    for (qsizetype i = 8192; i + 512 < paginas.size(); i += 4096) paginas.replace(i, 512, basura(512));
    QByteArray primera = sano;
    // Bytes 100 through 3999 are scrambled. The first 100 bytes, the SQLite file header, stay
    // intact, so the file still looks like a database while its schema is damaged.
    primera.replace(100, 3900, basura(3900));
    // The first three cases must be refused by the open itself. The last three may open, and must
    // then fail, if they fail at all, with a recorded error.
    const Caso casos[] = {
        {"bytes al azar", basura(65536), true},
        {"cabecera y basura", QByteArray("SQLite format 3\0", 16) + basura(65536), true},
        {"solo la cabecera", QByteArray("SQLite format 3\0", 16), true},
        {"esquema dañado", primera, false},
        {"páginas dañadas", paginas, false},
        {"cortado a la mitad", sano.left(sano.size() / 2), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = dir_.filePath("danado.mdb");
        ASSERT_TRUE(pruebas::EscribeBytes(ruta, c.bytes));
        Connection cn;
        // Either the open throws, and Errors must hold a description (plus state 3343 for the
        // format cases), or it succeeds, which only the non-format cases are allowed to do.
        try {
            cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ruta + ";");
        } catch (const ErrorApp& e) {
            ASSERT_GE(cn.Errors().Count(), 1);
            EXPECT_FALSE(cn.Errors()[0].Description.isEmpty());
            if (c.formato) {
                EXPECT_EQ(cn.Errors()[0].SQLState, "3343");
            }
            continue;
        }
        EXPECT_FALSE(c.formato) << "abrió";
        // whatever is read, every failure is an error with its number
        for (const char* sql : {"SELECT * FROM NUMEROS", "SELECT * FROM TA_CONFIGURACION", "SELECT * FROM MIXTA",
                                "UPDATE NUMEROS SET N = N + 1", "PRAGMA integrity_check"}) {
            // Each statement is read to its last row, because damage may only show on a page
            // reached late. The State check keeps statements that return no rows, such as the
            // UPDATE, from being walked.
            const int32_t n = NumeroDe([&] {
                Recordset rs;
                rs.Open(sql, &cn);
                while (rs.State() == adStateOpen && !rs.EOF_()) rs.MoveNext();
            });
            // Success is allowed, since the damage may miss every page a statement reads; a raised
            // number, though, must come with an entry in Errors.
            if (n != 0) {
                ASSERT_GE(cn.Errors().Count(), 1) << sql;
            }
        }
    }
}

TEST_F(Nativo, ValoresGrandesYSentenciasProfundas) {
    Connection cn;
    cn.Open(cadena_);
    // Filled with i * 7 cut to a byte (byte 1 is 7, byte 37 is 259 mod 256 = 3), so a shifted, cut
    // or repeated copy compares unequal.
    QByteArray blob(24 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7);
    // "ñandú " is 8 bytes in UTF-8, so the text is 4.8 million characters and 6.4 MB, large enough
    // to need several reads.
    const QString texto = QString("ñandú ").repeated(800000);
    Recordset alta;
    // A dynamic, optimistic recordset is needed for AddNew. Plain read-only opens refuse changes.
    alta.Open("SELECT * FROM BLOBS", &cn, adOpenDynamic, adLockOptimistic);
    alta.AddNew();
    alta.Fields("B") = blob;
    alta.Fields("M") = texto;
    alta.Update();
    // The second row sets only M, so its B stays NULL, and the read-back checks that a NULL after
    // a 24 MB value comes back as NULL.
    alta.AddNew();
    alta.Fields("M") = QString("corto");
    alta.Update();
    alta.Close();
    Recordset rs;
    rs.Open("SELECT B, M FROM BLOBS ORDER BY rowid", &cn);
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields("B").Value().toByteArray(), blob);
    EXPECT_EQ(rs.Fields("M").Value().toString(), texto);
    rs.MoveNext();
    EXPECT_TRUE(rs.Fields("B").Value().isNull());
    EXPECT_EQ(rs.Fields("M").Value().toString(), "corto");
    rs.Close();
    // statements nested past the engine's limits fail cleanly
    const QString sql[] = {"SELECT " + QString("(").repeated(200000) + "1" + QString(")").repeated(200000),
                           "SELECT 1" + QString(" + 1").repeated(200000),
                           "SELECT * FROM NUMEROS WHERE N IN (" +
                               QString("SELECT N FROM NUMEROS WHERE N IN (").repeated(5000) + "1" +
                               QString(")").repeated(5001)};
    // The three statements nest 200000 parentheses, chain 200001 additions, and nest 5000 IN
    // subqueries. Each must raise a nonzero number with an entry in Errors, and must not bring the
    // process down.
    for (const QString& s : sql) {
        EXPECT_NE(NumeroDe([&] { cn.Execute(s); }), 0);
        EXPECT_GE(cn.Errors().Count(), 1);
    }
    // The connection still works after the engine has refused them.
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 3000);
}

TEST_F(Nativo, ValoresEnSuClaseDeAlmacenamiento) {
    Connection cn;
    cn.Open(cadena_);
    Recordset rs;
    rs.Open("SELECT I, T, X FROM MIXTA ORDER BY rowid", &cn);
    // The default open streams, so the values come straight from the live statement; the next line
    // copies the first row's T before any move.
    ASSERT_TRUE(rs.LeeEnFlujo());
    // a value the caller keeps is not touched when the recordset moves on
    const QVariant guardado = rs.Fields("T").Value();
    const QString texto = guardado.toString();
    struct Fila {
        QVariant i, t, x;
    };
    // 3000000000 does not fit in 32 bits and must come back as qlonglong. 'texto' kept in an
    // INTEGER column stays a string. X returns a double, an int and one zero byte, each in the
    // class it was stored in.
    const Fila filas[] = {{qlonglong(3000000000LL), "a", 1.5}, {"texto", "b", 2}, {Nulo(), "c", QByteArray(1, '\0')}};
    for (const Fila& f : filas) {
        SCOPED_TRACE(f.t.toString().toStdString());
        ASSERT_FALSE(rs.EOF_());
        EXPECT_EQ(rs.Fields("I").Value(), f.i);
        // The type id is checked as well, because QVariant equality can treat numbers of different
        // types as equal.
        EXPECT_EQ(rs.Fields("I").Value().typeId(), f.i.typeId());
        EXPECT_EQ(rs.Fields("T").Value(), f.t);
        EXPECT_EQ(rs.Fields("X").Value(), f.x);
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.EOF_());
    // The copies taken on the first row still read "a" after the recordset has moved through every
    // row to EOF.
    EXPECT_EQ(guardado.toString(), "a");
    EXPECT_EQ(texto, "a");
    // expressions take their type from the first row's values
    auto expr = cn.Execute("SELECT COUNT(*) AS C, 1.5 AS R, 'x' AS S, NULL AS N FROM MIXTA");
    const std::pair<const char*, int> tipos[] = {
        {"C", adInteger}, {"R", adDouble}, {"S", adLongVarWChar}, {"N", adVarWChar}};
    for (const auto& [campo, tipo] : tipos) EXPECT_EQ(expr->Fields(campo).Type(), tipo) << campo;
    EXPECT_EQ(expr->Fields("C").Value(), QVariant(3));
}

TEST_F(Nativo, RespuestasDeEsquema) {
    Connection cn;
    cn.Open(cadena_);
    // The restrictions are catalog, schema and table. The lower-case "v_numeros" still finds the
    // view, and exactly one row comes back, typed VIEW.
    auto tablas = cn.OpenSchema(adSchemaTables, {QVariant(), QVariant(), "v_numeros"});
    ASSERT_FALSE(tablas->EOF_());
    EXPECT_EQ(tablas->Fields("TABLE_NAME").Value().toString(), "V_NUMEROS");
    EXPECT_EQ(tablas->Fields("TABLE_TYPE").Value().toString(), "VIEW");
    tablas->MoveNext();
    EXPECT_TRUE(tablas->EOF_());
    // The catalog "x" does not filter anything out, and the lower-case table name still matches.
    // Columns come in declared order; TEXT with no size reports 536870910, and NOT NULL shows as
    // "NO".
    auto columnas = cn.OpenSchema(adSchemaColumns, {"x", QVariant(), "ta_configuracion"});
    QStringList vistas;
    for (; !columnas->EOF_(); columnas->MoveNext())
        vistas << QStringList{columnas->Fields("TABLE_NAME").Value().toString(),
                              columnas->Fields("COLUMN_NAME").Value().toString(),
                              columnas->Fields("CHARACTER_MAXIMUM_LENGTH").Value().toString(),
                              columnas->Fields("ORDINAL_POSITION").Value().toString(),
                              columnas->Fields("IS_NULLABLE").Value().toString()}
                      .join(',');
    EXPECT_EQ(vistas, QStringList({"TA_CONFIGURACION,CLAVE,50,1,NO", "TA_CONFIGURACION,VALOR,255,2,NO",
                                   "TA_CONFIGURACION,VALORAUX,536870910,3,YES"}));
    // The fourth restriction is the column name, and "t" matches only T.
    auto una = cn.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), "MIXTA", "t"});
    ASSERT_FALSE(una->EOF_());
    EXPECT_EQ(una->Fields("COLUMN_NAME").Value().toString(), "T");
    una->MoveNext();
    EXPECT_TRUE(una->EOF_());
}

TEST_F(Nativo, CaminoOdbcAlMismoArchivoConElControladorSqlite) {
    Connection cn;
    // The same file through ODBC with the SQLite3 driver. The server dialect (TOP, with(nolock)),
    // the key 'servidor' against 'Servidor' and the field name "valor" must all still work.
    cn.Open("Provider=MSDASQL;Driver={SQLite3};Database=" + ruta_ + ";NoCreat=1;");
    auto rs = cn.Execute("SELECT TOP 1 VALOR FROM TA_CONFIGURACION with(nolock) WHERE CLAVE = 'servidor'");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("valor").Value().toString(), "srv1");
    // On this path a missing table gives the same number and state as the native one, and the
    // source names the ODBC provider.
    EXPECT_EQ(NumeroDe([&] { cn.Execute("SELECT * FROM NO_HAY"); }), plataforma::kErrNoTabla);
    EXPECT_EQ(cn.Errors()[0].SQLState, "3078");
    EXPECT_EQ(cn.Errors()[0].Source, "Proveedor ODBC");
    // The driver's text whole, without its bracketed prefix: the user reads it in the error box.
    EXPECT_EQ(cn.Errors()[0].Description, QStringLiteral("no such table: NO_HAY (1)"));
}

TEST_F(Nativo, TextoUtf8ComoLoLeeQt) {
    // well-formed text of every length class, and malformed bytes, read row after row (each
    // value into the storage of the one before) as Qt's own decoder reads them
    const QByteArray textos[] = {
        "",
        "ascii de más de ocho bytes",
        "ñandú",
        "\xe2\x82\xac precio",    // three-byte character
        "\xf0\x9f\x98\x80 cara",  // outside the basic plane: a surrogate pair
        "\xef\xbb\xbf"
        "con marca de orden",  // a leading byte-order mark stays
        "corto",
        "\xc3",  // cut short
        "abc\xc0\xaf"
        "def",                     // overlong form
        "\xed\xa0\x80 suelto",     // a lone surrogate
        "\xf4\x90\x80\x80 fuera",  // past U+10FFFF
        "\xff\xfe basura",
        QByteArray("largo ").repeated(2000),
        "otra vez corto",
    };
    // The rows are written through raw sqlite3 so the bytes, malformed ones included, reach the
    // file exactly as listed, which writing from a QString would not allow.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta_).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE TEXTOS (T VARCHAR(100))", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO TEXTOS VALUES (?)", -1, &st, nullptr), SQLITE_OK);
    for (const QByteArray& t : textos) {
        // The explicit length binds each value whole, and SQLITE_TRANSIENT makes sqlite copy the
        // bytes before the loop moves to the next one.
        sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // Resetting the statement lets it be reused for the next row. The bound value is replaced
        // by the next bind.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    Connection cn;
    cn.Open(cadena_);
    Recordset rs;
    rs.Open("SELECT T FROM TEXTOS ORDER BY rowid", &cn);
    for (const QByteArray& t : textos) {
        SCOPED_TRACE(t.toHex().left(40).toStdString());
        ASSERT_FALSE(rs.EOF_());
        // The expected value is Qt's own decoding of the same bytes, so malformed sequences must
        // turn into the same replacement characters. A short row after a long one also shows that
        // no tail of the longer value is left over.
        EXPECT_EQ(rs.Fields("T").Value().toString(), QString::fromUtf8(t));
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.EOF_());
}

TEST_F(Nativo, SentenciasAlAzarFallanLimpio) {
    // random bytes and valid statements cut or altered at random: each one runs or fails with
    // its error, and the connection stays usable
    const QByteArray validas[] = {
        "SELECT TOP 3 N FROM NUMEROS with(nolock) WHERE N > 10 ORDER BY N",
        "UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE CLAVE = 'Servidor'; SELECT ISNULL(VALORAUX, '') FROM "
        "TA_CONFIGURACION",
        "INSERT INTO MIXTA VALUES (1, 'q', x'41'); DELETE FROM MIXTA WHERE T = 'q'",
        "SELECT LEN(T), GETDATE() FROM MIXTA -- it's a comment; with ; inside\n",
        "CREATE TABLE IF NOT EXISTS Z (A); DROP TABLE Z",
    };
    QRandomGenerator azar(7);
    Connection cn;
    cn.Open(cadena_);
    // i % 4 picks the change: 100 statements of random bytes, 100 cut short, and 200 with
    // punctuation swapped in.
    for (int i = 0; i < 400; ++i) {
        // For case 0 the chosen statement is thrown away and replaced by random bytes.
        QByteArray sql = validas[azar.bounded(5)];
        switch (i % 4) {
        case 0:  // bytes at random
            // Between 0 and 199 bytes, so an empty statement is among the cases.
            sql = QByteArray(azar.bounded(200), '\0');
            for (char& c : sql) c = static_cast<char>(azar.bounded(256));
            break;
        case 1:  // cut short
            // bounded(size) gives 0 through size - 1, so the statement is always shorter than the
            // original, down to empty.
            sql.truncate(azar.bounded(sql.size()));
            break;
        default:  // a few characters changed for SQL punctuation
            // Three positions, possibly the same one, are overwritten with characters from the
            // punctuation set.
            for (int k = 0; k < 3; ++k) sql[azar.bounded(sql.size())] = "'\";[]()-*/\\"[azar.bounded(12)];
            break;
        }
        // The trace is printed in hex, so any bytes can be shown.
        SCOPED_TRACE(sql.toHex().toStdString());
        try {
            cn.Execute(QString::fromUtf8(sql));
        } catch (const ErrorApp& e) {
            // Any error must be an ErrorApp with a nonzero number; any other exception escapes and
            // fails the test.
            EXPECT_NE(e.numero(), 0);
        }
    }
    // None of the statements touch NUMEROS, so 3000 rows show that the connection still answers
    // after all 400 statements.
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 3000);
}
