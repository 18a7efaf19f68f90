// The script runner on real SQLite files, and over the scripted provider for SQL Server's own
// numbers and the second mode.
#include "foundation/common/cfg.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "foundation/scripts/ejecutar.h"
#include "foundation/scripts/estado.h"
#include "platform/mensajes.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "proveedor_guionado.h"
#include "tests/support/apoyo.h"
#include "tests/support/sqlite_prueba.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>

using pruebas::MensajesGrabados;
using pruebas::ProveedorGuionado;
using pruebas::Respuesta;

namespace {

const QDateTime kReloj(QDate(2024, 2, 29), QTime(13, 2, 3));

// Answers the password box from a queue and records its prompts.
struct Claves {
    Claves() {
        plataforma::FijaGanchoInputBox([this](const QString& p, const QString& t, const QString&, bool oculto) {
            prompts << p;
            titulos << t;
            ocultos << oculto;
            return respuestas.isEmpty() ? std::optional<QString>() : std::optional<QString>(respuestas.takeFirst());
        });
    }
    QStringList respuestas, prompts, titulos;
    QList<bool> ocultos;
    pruebas::Restaura gancho_{plataforma::FijaGanchoInputBox};
};

class Base : public ::testing::Test {
protected:
    void SetUp() override {
        temp = dir.filePath("tmp");
        QDir().mkpath(temp);
        qputenv("TEMP", QFile::encodeName(temp));
        plataforma::FijaCarpetaTemporal(dir.filePath("privada"));
        plataforma::FijaReloj([] { return kReloj; });
        FijaGanchoAbreDocumento([this](const QString& d, int) {
            abiertos << d;
            return true;
        });
        gModoEjecucion.clear();
        gTablaCfg.clear();
    }
    void TearDown() override {
        LiberaBasesGlobales();
        gModoEjecucion.clear();
        gTablaCfg.clear();
    }
    QString Guion(const QString& nombre, const QByteArray& bytes) {
        const QString r = dir.filePath(nombre);
        EXPECT_TRUE(pruebas::EscribeBytes(r, bytes));
        return r;
    }
    void Corre(const QString& archivo, const QString& filtro = {}, bool permitido = false, bool modo = false) {
        Ejecutar(archivo, nullptr, filtro, permitido, modo);
    }
    QString Lista() const { return QDir(temp).filePath("Script1323.TXT"); }
    QTemporaryDir dir;
    QString temp;
    pruebas::RestauraEntorno entorno_{"TEMP"};
    QStringList abiertos;
    pruebas::Restaura temporal_{plataforma::FijaCarpetaTemporal}, reloj_{plataforma::FijaReloj},
        abreDocumento_{FijaGanchoAbreDocumento};
};

class GuionSqlite : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ruta = dir.filePath("base.db");
        Sql("CREATE TABLE CUENTA (n INTEGER); CREATE TABLE T (a TEXT, b TEXT, c TEXT, d TEXT, e TEXT)");
        gDB().gLogErr = dir.filePath("errores.log");
        gDB().OpenServerADODB(false, 3, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ruta, false, true);
        ASSERT_TRUE(gDB().gOpenFlag);
    }
    void Sql(const QString& sql) { pruebas::EjecutaSqlite(ruta, sql); }
    // The rows of a query, columns joined by "|".
    QStringList Filas(const QString& sql) { return pruebas::FilasSqlite(ruta, sql); }
    QString ruta;
};

class GuionServidor : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        gDB().gCnn().Open(QStringLiteral("Provider=SQLOLEDB;Server=srv;Database=base"));
        gDB().gOpenFlag = true;
        gDB().gDBName = "base";
        p.Limpia();
    }
    ProveedorGuionado p{QStringLiteral("SQLOLEDB")};
};

}  // namespace

// Without a private temporary folder for the error list the script does not run: the reason
// shows and no list is written anywhere (never at the root).
TEST_F(GuionSqlite, SinCarpetaTemporalNoCorre) {
    const QString g =
        Guion("uno.sql", "INSERT INTO CUENTA (n) VALUES (1)\r\nGO\r\nINSERT INTO FALTA (n) VALUES (2)\r\n");
    const pruebas::SinCarpetaTemporal sin;
    QString motivo;
    ASSERT_EQ(plataforma::CarpetaTemporalPrivada(&motivo), QString());
    pruebas::MensajesGrabados m;
    Corre(g);
    ASSERT_EQ(m.lista().size(), 1) << m.textos().join(" / ").toStdString();
    EXPECT_EQ(m.lista()[0].texto, "No se puede ejecutar el script " + g + ".\r\n" + motivo);
    EXPECT_EQ(m.lista()[0].titulo, "Aviso al Operador");
    EXPECT_TRUE(Filas("SELECT n FROM CUENTA").isEmpty());
    EXPECT_FALSE(QFileInfo::exists("/Script1323.TXT"));
}

TEST_F(GuionSqlite, SeparadoresYLectura) {
    struct Caso {
        const char* nombre;
        QByteArray bytes;
        QStringList filas;
    } casos[] = {
        {"go.sql",
         "-- cabecera\r\nINSERT INTO T (a) VALUES ('1')\r\nGO\r\n\r\n  INSERT INTO T (a)\r\n  VALUES ('2')\r\n /\r\n"
         "INSERT INTO T (a) VALUES ('3');\r\nINSERT INTO T (a) VALUES ('4')\r\n",
         {"1", "2", "3", "4"}},
        {"lf.sql", "INSERT INTO T (a) VALUES ('lf')\nGO\nINSERT INTO T (a) VALUES ('solo')\n", {"lf", "solo"}},
        {"cr.sql", "INSERT INTO T (a) VALUES ('cr')\rGO\rINSERT INTO T (a) VALUES ('mac')", {"cr", "mac"}},
        {"bom.sql", "\xEF\xBB\xBFINSERT INTO T (a) VALUES ('ñandú')\r\nGO\r\n", {"ñandú"}},
        {"ansi.sql",
         "INSERT INTO T (a) VALUES ('\xF1"
         "and\xFA')\r\nGO\r\n",
         {"ñandú"}},
        {"ansibom.sql", "\xEF\xBB\xBF  INSERT INTO T (a) VALUES ('\xE1')\r\nGO\r\n", {"á"}},
        // A mark at the start of a later line goes, and only the mark: the blanks around it may
        // be a literal's own.
        {"marcas.sql",
         "INSERT INTO T (a) VALUES ('x')\r\nGO\r\n\xEF\xBB\xBFINSERT INTO T (a) VALUES (' \r\n  \xEF\xBB\xBF"
         "k \r\nka')\r\n",
         {"x", " \r\n  k \r\nka"}},
        {"marcasansi.sql", "\xEF\xBB\xBFINSERT INTO T (a) VALUES ('\xE1 \r\n\xEF\xBB\xBF  k ')\r\n", {"á \r\n  k "}},
        // "GO x" is no separator: the two lines make one bad statement.
        {"gox.sql",
         "INSERT INTO T (a) VALUES ('x')\r\nGO x\r\nINSERT INTO T (a) VALUES ('y')\r\nGO\r\n"
         "INSERT INTO T (a) VALUES ('z')\r\n",
         {"z"}},
        // Lower-case "go" in this mode is part of the statement.
        {"golower.sql", "INSERT INTO T (a) VALUES ('g')\r\ngo\r\nGO\r\nINSERT INTO T (a) VALUES ('h')\r\n", {"h"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Sql("DELETE FROM T");
        QFile::remove(Lista());
        abiertos.clear();
        MensajesGrabados m;
        Corre(Guion(c.nombre, c.bytes));
        EXPECT_EQ(Filas("SELECT a FROM T ORDER BY rowid"), c.filas);
        const bool conError = QByteArray(c.nombre).startsWith("go") && c.filas.size() == 1;
        // The error list always exists; it holds one entry for each bad statement.
        ASSERT_TRUE(QFile::exists(Lista()));
        EXPECT_EQ(pruebas::LeeBytes(Lista()).isEmpty(), !conError);
        EXPECT_EQ(m.lista().size(), conError ? 1 : 0) << m.textos().join('\n').toStdString();
        EXPECT_EQ(abiertos.size(), conError ? 1 : 0);
    }
}

TEST_F(GuionSqlite, PasadasMientrasFalteUnaTabla) {
    MensajesGrabados m;
    // The insert needs a table created later: pass 1 misses it (not logged), pass 2 works.
    Corre(Guion("orden.sql",
                "INSERT INTO DESPUES VALUES (1)\r\nGO\r\nCREATE TABLE IF NOT EXISTS DESPUES (n INTEGER)\r\n"
                "GO\r\nINSERT INTO CUENTA VALUES (1)\r\n"));
    EXPECT_EQ(Filas("SELECT n FROM DESPUES"), QStringList{"1"});
    EXPECT_EQ(Filas("SELECT count(*) FROM CUENTA"), QStringList{"2"});
    EXPECT_TRUE(QFile::exists(Lista()));
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty());
    EXPECT_TRUE(m.lista().isEmpty());

    // A table that never comes: exactly 20 passes. Pass 1 skips FMT_ESTADISTICAFH, later
    // passes skip "drop ".
    Sql("DELETE FROM CUENTA");
    Corre(Guion("nunca.sql",
                "INSERT INTO NUNCA VALUES (1)\r\nGO\r\nINSERT INTO CUENTA VALUES (1)\r\nGO\r\n"
                "INSERT INTO CUENTA SELECT 2 WHERE 'FMT_ESTADISTICAFH' <> ''\r\nGO\r\n"
                "INSERT INTO CUENTA SELECT 3 WHERE 'drop ' <> ''\r\n"));
    EXPECT_EQ(Filas("SELECT n, count(*) FROM CUENTA GROUP BY n ORDER BY n"), QStringList({"1|20", "2|19", "3|1"}));
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty());

    // Nothing missing: the one pass never runs FMT_ESTADISTICAFH.
    Sql("DELETE FROM CUENTA");
    Corre(Guion(
        "una.sql",
        "INSERT INTO CUENTA VALUES (1)\r\nGO\r\nINSERT INTO CUENTA SELECT 2 WHERE 'FMT_ESTADISTICAFH' <> ''\r\n"));
    EXPECT_EQ(Filas("SELECT n FROM CUENTA"), QStringList{"1"});
    EXPECT_TRUE(m.lista().isEmpty());
}

// A statement runs again in the next pass as it ran in the first, placeholders filled then: a
// clock that moves between the passes changes nothing.
TEST_F(GuionSqlite, LoLlenadoQuedaParaLaPasadaSiguiente) {
    plataforma::FijaReloj([segundos = 0]() mutable { return kReloj.addSecs(segundos++); });
    Corre(Guion("llenado.sql",
                "INSERT INTO T (a) VALUES ('<NOW>')\r\nGO\r\nINSERT INTO LUEGO VALUES (1)\r\nGO\r\n"
                "CREATE TABLE IF NOT EXISTS LUEGO (n INTEGER)\r\n"));
    EXPECT_EQ(Filas("SELECT n FROM LUEGO"), QStringList{"1"});
    EXPECT_EQ(Filas("SELECT count(*), count(DISTINCT a) FROM T"), QStringList{"2|1"});
}

// Large statements (one of over a megabyte, one of some hundred kilobytes) miss their table on
// the first pass and run whole on the second, placeholders filled, text intact.
TEST_F(GuionSqlite, SentenciasGrandesEnVariasPasadas) {
    MensajesGrabados m;
    plataforma::FijaReloj([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 0)); });
    const QByteArray texto =
        "\xC3\xB1"
        "and\xC3\xBA \xE2\x82\xAC <DATE> \xF0\x9D\x84\x9E ;-- /* GO";
    QByteArray guion = "INSERT INTO T (a) VALUES ('" + texto + "')\r\nGO\r\n";
    const int filas[] = {30000, 3000};
    for (int tabla = 0; tabla < 2; ++tabla) {
        guion += "INSERT INTO GRANDE" + QByteArray::number(tabla) + " VALUES\r\n";
        for (int i = 1; i <= filas[tabla]; ++i)
            guion += "(" + QByteArray::number(i) + ", '" + texto + "')" + (i < filas[tabla] ? ",\r\n" : "\r\nGO\r\n");
    }
    guion +=
        "CREATE TABLE IF NOT EXISTS GRANDE0 (n INTEGER, t TEXT)\r\nGO\r\n"
        "CREATE TABLE IF NOT EXISTS GRANDE1 (n INTEGER, t TEXT)\r\n";
    ASSERT_GT(guion.size(), 1400 * 1024);  // the first statement alone over a megabyte
    Corre(Guion("grande.sql", guion));
    const QStringList esperado = Filas("SELECT DISTINCT a FROM T");  // run on both passes
    ASSERT_EQ(esperado.size(), 1);
    EXPECT_TRUE(esperado[0].contains(QStringLiteral("06/05/2024"))) << esperado[0].toStdString();
    for (int tabla = 0; tabla < 2; ++tabla) {
        SCOPED_TRACE(tabla);
        const QString g = QStringLiteral("GRANDE") + QString::number(tabla);
        EXPECT_EQ(Filas("SELECT count(*), sum(n) FROM " + g),
                  QStringList{QString::number(filas[tabla]) + u'|' +
                              QString::number(qint64(filas[tabla]) * (filas[tabla] + 1) / 2)});
        EXPECT_EQ(Filas("SELECT DISTINCT t FROM " + g), esperado);
    }
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

// A statement just over the size at which the runner keeps it in pieces: its last piece alone is
// small, yet every piece runs, the first rows as the last.
TEST_F(GuionSqlite, SentenciaJustoSobreElTrozoCorreEntera) {
    MensajesGrabados m;
    const QByteArray relleno(80, 'x');
    QByteArray cuerpo;
    int filas = 0;
    while (cuerpo.size() < 1024 * 1024 + 2000) {
        ++filas;
        cuerpo += (filas > 1 ? ",\r\n(" : "(") + QByteArray::number(filas) + ", '" + relleno + "')";
    }
    Corre(Guion("trozo.sql",
                "CREATE TABLE IF NOT EXISTS TROZO (n INTEGER, t TEXT)\r\nGO\r\nINSERT INTO TROZO VALUES\r\n" + cuerpo +
                    "\r\n"));
    EXPECT_EQ(Filas("SELECT count(*), min(n), max(n), sum(n), count(DISTINCT t) FROM TROZO"),
              QStringList{QStringLiteral("%1|1|%1|%2|1").arg(filas).arg(qint64(filas) * (filas + 1) / 2)});
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty()) << pruebas::LeeBytes(Lista()).left(300).toStdString();
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

// A trigger is created whole whatever stands between its words, and its body's statements after a
// literal stay in it.
TEST_F(GuionSqlite, DisparadoresEnteros) {
    MensajesGrabados m;
    Corre(Guion("disparadores.sql",
                "CREATE /* c */ TRIGGER tr AFTER INSERT ON CUENTA BEGIN INSERT INTO T (a) VALUES ('x;y'); "
                "DELETE FROM T WHERE a = 'borrar'; END;\r\nGO\r\n"
                "CREATE TEMP -- c\r\nTRIGGER tt AFTER INSERT ON CUENTA BEGIN INSERT INTO T (a) VALUES ('temp'); "
                "END;\r\nGO\r\nINSERT INTO T (a) VALUES ('borrar')\r\nGO\r\nINSERT INTO CUENTA VALUES (1)\r\n"));
    EXPECT_EQ(Filas("SELECT a FROM T ORDER BY a"), QStringList({"temp", "x;y"}));
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty()) << pruebas::LeeBytes(Lista()).toStdString();
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

TEST_F(GuionSqlite, OtraEjecucionDuranteLaPrimeraNoCorre) {
    // The runner lets the window's events through between statements: a run started from one
    // of them returns at once instead of interleaving on the same connection.
    MensajesGrabados m;
    const QString otro = Guion("otro.sql", "INSERT INTO CUENTA VALUES (2)\r\n");
    bool llamada = false;
    QTimer::singleShot(0, [&] {
        llamada = true;
        Corre(otro);
    });
    Corre(Guion("uno.sql", "INSERT INTO CUENTA VALUES (1)\r\nGO\r\nINSERT INTO CUENTA VALUES (1)\r\n"));
    EXPECT_TRUE(llamada);
    EXPECT_EQ(Filas("SELECT n FROM CUENTA ORDER BY rowid"), QStringList({"1", "1"}));
    // Once the first one ended, the next run goes ahead.
    Corre(otro);
    EXPECT_EQ(Filas("SELECT n FROM CUENTA ORDER BY rowid"), QStringList({"1", "1", "2"}));
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

// The window's events are let through now and then during the whole run, not only after its first
// statement: each of these takes far longer than the runner waits between two passes.
TEST_F(GuionSqlite, EventosDuranteTodaLaCorrida) {
    MensajesGrabados m;
    int pasadas = 0;
    QTimer cada;
    cada.setInterval(0);
    QObject::connect(&cada, &QTimer::timeout, [&] { ++pasadas; });
    cada.start();
    const QByteArray largo =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
        "SELECT count(*) FROM c\r\nGO\r\n";
    Corre(Guion("largo.sql", largo.repeated(4)));
    EXPECT_GE(pasadas, 2);
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty()) << pruebas::LeeBytes(Lista()).toStdString();
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

TEST_F(GuionSqlite, EntradaDeErrores) {
    const QString archivo = Guion("malo.sql", "SELEC 1\r\nGO\r\nINSERT INTO CUENTA VALUES (1)\r\n");
    for (const bool automatica : {false, true}) {
        SCOPED_TRACE(automatica);
        QFile::remove(Lista());
        abiertos.clear();
        gModoEjecucion = automatica ? "Automatica" : "";
        MensajesGrabados m;
        Corre(archivo);
        const QString texto = QString::fromUtf8(pruebas::LeeBytes(Lista()));
        const QStringList lineas = texto.split("\r\n");
        // The statement keeps its own line end, so a blank line follows it.
        ASSERT_EQ(lineas.size(), 8) << texto.toStdString();
        const QString asteriscos(112, u'*');
        EXPECT_EQ(lineas[0], asteriscos);
        EXPECT_EQ(lineas[1], "29/02/2024 - 13:02:03");
        EXPECT_TRUE(QRegularExpression("^  Error -?\\d+ \\S.*SELEC").match(lineas[2]).hasMatch())
            << lineas[2].toStdString();
        EXPECT_EQ(lineas[3], asteriscos);
        EXPECT_EQ(lineas[4], "SELEC 1");
        EXPECT_EQ(lineas[5], "");
        EXPECT_EQ(lineas[6], asteriscos);
        EXPECT_EQ(lineas[7], "");
        if (automatica) {
            EXPECT_TRUE(m.lista().isEmpty());
            EXPECT_TRUE(abiertos.isEmpty());
        } else {
            ASSERT_EQ(m.lista().size(), 1);
            EXPECT_EQ(m.lista()[0].texto, "Se detectaron errores, consulte el archivo " + Lista());
            EXPECT_EQ(m.lista()[0].estilo, 0);
            EXPECT_EQ(abiertos, QStringList{Lista()});
        }
    }
    // The second run appended to the same list.
    EXPECT_EQ(Filas("SELECT count(*) FROM CUENTA"), QStringList{"2"});
}

TEST_F(GuionSqlite, GuardiaDeBorrado) {
    struct Caso {
        const char* nombre;
        QByteArray guion;
        bool permitido;
        QStringList respuestas;
        int preguntas;
        bool aborta;
        bool permitidoDespues;
    } casos[] = {
        {"mala", "CREATE TABLE X1 (n)\r\nGO\r\ndrop table X1\r\n", false, {"nhus@"}, 1, true, false},
        {"vacia", "CREATE TABLE X1 (n)\r\nGO\r\ndrop table X1\r\n", false, {}, 1, true, false},
        {"buena",
         "CREATE TABLE X1 (n)\r\nGO\r\ndrop table X1\r\nGO\r\nDELETE FROM CUENTA -- truncate table\r\n",
         false,
         {"NHUS@"},
         1,
         false,
         true},
        {"mayusculas", "CREATE TABLE X1 (n)\r\nGO\r\nDROP TABLE X1\r\n", false, {}, 0, false, false},
        // A commented-out line is never run, so it asks nothing.
        {"comentada", "CREATE TABLE X1 (n)\r\nGO\r\n--drop table X1\r\n", false, {}, 0, false, false},
        {"permitido", "CREATE TABLE X1 (n)\r\nGO\r\ndrop table X1\r\n", true, {}, 0, false, true},
        {"excepcion",
         "CREATE TABLE X1 (n)\r\nGO\r\ndrop table X1 -- DROP TABLE #TTEmp\r\n",
         false,
         {},
         0,
         false,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Sql("DROP TABLE IF EXISTS X1");
        Claves claves;
        claves.respuestas = c.respuestas;
        MensajesGrabados m;
        bool permitido = c.permitido, modo = false;
        Ejecutar(Guion(QString(c.nombre) + ".sql", c.guion), nullptr, {}, permitido, modo);
        EXPECT_EQ(claves.prompts.size(), c.preguntas);
        if (c.preguntas) {
            EXPECT_EQ(claves.prompts[0], "Ingresa la Clave para permitir ejecutar este comando..\r\ndrop table X1");
            EXPECT_EQ(claves.titulos[0], "Atencion");
            EXPECT_TRUE(claves.ocultos[0]);
        }
        EXPECT_EQ(permitido, c.permitidoDespues);
        if (c.aborta) {
            // Nothing ran: the table created before the guarded line does not exist.
            EXPECT_EQ(Filas("SELECT count(*) FROM sqlite_master WHERE name = 'X1'"), QStringList{"0"});
            ASSERT_EQ(m.lista().size(), 1);
            EXPECT_EQ(m.lista()[0].texto,
                      "SE HA DETECTADO UN COMANDO DE ELIMINACION DE TABLA... NO ESTA PERMITIDO LA "
                      "EJECUCION DE ESTOS COMANDOS...\r\nOPERACION ABORTADA!!!");
            EXPECT_EQ(m.lista()[0].titulo, "ATENCION!");
            EXPECT_EQ(m.lista()[0].estilo, 16);
        } else {
            EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
        }
    }
}

TEST_F(GuionSqlite, MarcadoresYFiltro) {
    gDB().gDBName = "base_x";
    MensajesGrabados m;
    Corre(Guion("fechas.sql",
                "INSERT INTO T VALUES ('<DATE>', '<NOW>', '<DATE+YEAR>', '<DATE-YEAR>', '<DATABASE>')\r\n"));
    EXPECT_EQ(Filas("SELECT * FROM T"), QStringList{"29/02/2024|29/02/2024 13:02:03|28/02/2025|28/02/2023|BASE_X"});
    Sql("DELETE FROM T");
    Corre(Guion("filtro.sql",
                "INSERT INTO T (a) VALUES ('V_MA_ARTICULOS')\r\nGO\r\n"
                "INSERT INTO T (a) VALUES ('v_ma_articulos')\r\nGO\r\nINSERT INTO T (a) VALUES ('otra')\r\n"),
          "V_MA_ARTICULOS");
    EXPECT_EQ(Filas("SELECT a FROM T"), QStringList{"V_MA_ARTICULOS"});
    EXPECT_TRUE(m.lista().isEmpty());
}

// A year later or earlier is the same day of the calendar, not 365 days; only 29 February has
// no twin and becomes the 28th.
TEST_F(GuionSqlite, UnAnioEsElMismoDiaDelCalendario) {
    const struct {
        QDate hoy;
        const char* fila;
    } casos[] = {
        {QDate(2023, 3, 1), "01/03/2024|01/03/2022"},  {QDate(2024, 1, 15), "15/01/2025|15/01/2023"},
        {QDate(2024, 3, 1), "01/03/2025|01/03/2023"},  {QDate(2024, 12, 31), "31/12/2025|31/12/2023"},
        {QDate(2024, 2, 29), "28/02/2025|28/02/2023"},
    };
    MensajesGrabados m;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.hoy.toString(Qt::ISODate).toStdString());
        const QDateTime ahora(c.hoy, QTime(9, 0));
        plataforma::FijaReloj([ahora] { return ahora; });
        Sql("DELETE FROM T");
        Corre(Guion("anio.sql", "INSERT INTO T (a, b) VALUES ('<DATE+YEAR>', '<DATE-YEAR>')\r\n"));
        EXPECT_EQ(Filas("SELECT a, b FROM T"), QStringList{c.fila});
    }
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
}

TEST_F(GuionSqlite, GuionQueNoSeAbre) {
    const QString falta = dir.filePath("falta.sql");
    struct Caso {
        QList<int> respuestas;
        int cajas;
        bool corre;  // the script ends up run
    } casos[] = {{{3}, 1, false}, {{5}, 1, false}, {{4, 3}, 1, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuestas.first());
        QFile::remove(falta);
        Sql("DELETE FROM CUENTA");
        QList<int> respuestas = c.respuestas;
        QList<pruebas::Mensaje> cajas;
        // Retry finds the script written meanwhile.
        plataforma::FijaGanchoMsgBox([&](const QString& t, int e, const QString& ti) {
            cajas.append({t, e, ti});
            pruebas::EscribeBytes(falta, "INSERT INTO CUENTA VALUES (1)\r\n");
            return respuestas.isEmpty() ? 3 : respuestas.takeFirst();
        });
        pruebas::Restaura gancho(plataforma::FijaGanchoMsgBox);
        Corre(falta);
        ASSERT_EQ(cajas.size(), c.cajas);
        EXPECT_TRUE(cajas[0].titulo.contains("Ejecutar")) << cajas[0].titulo.toStdString();
        EXPECT_EQ(Filas("SELECT count(*) FROM CUENTA"), QStringList{c.corre ? "1" : "0"});
    }
}

TEST_F(GuionSqlite, GuionesAlAzar) {
    // Random bytes and random fragments of SQL: the run ends, the base stays usable.
    const QList<QByteArray> trozos = {"GO",
                                      "/",
                                      "go",
                                      "--",
                                      "drop table CUENTA",
                                      "INSERT INTO CUENTA VALUES (1)",
                                      "'",
                                      "\"",
                                      "<DATE>",
                                      "IF NOT EXISTS",
                                      "\xEF\xBB\xBF",
                                      "\xFF",
                                      "\r",
                                      "\n",
                                      "\r\n",
                                      " ",
                                      ";",
                                      "CREATE TABLE",
                                      "(",
                                      "\0"};
    std::mt19937 azar(12345);
    Claves claves;  // every password question is cancelled
    MensajesGrabados m;
    for (int i = 0; i < 60; ++i) {
        QByteArray b;
        const int partes = azar() % 200;
        for (int k = 0; k < partes; ++k) {
            if (azar() % 3 == 0) {
                b += char(azar() % 256);
            } else {
                b += trozos[azar() % trozos.size()];
                b += ' ';
            }
        }
        bool permitido = false, modo = (i % 2) == 1;
        Ejecutar(Guion("azar.sql", b), nullptr, {}, permitido, modo);
    }
    EXPECT_EQ(Filas("SELECT count(*) FROM sqlite_master WHERE name = 'CUENTA'"), QStringList{"1"});
}

TEST_F(GuionSqlite, ListaQueEsEnlaceOTuberia) {
    // A link or a pipe planted at the error list's name is neither followed nor waited on: the
    // common box, and with "leave" nothing runs.
    const QString ajeno = dir.filePath("ajeno.txt");
    pruebas::EscribeBytes(ajeno, "intacto");
    for (const char* caso : {"enlace", "tuberia"}) {
        SCOPED_TRACE(caso);
        QFile::remove(Lista());
        if (caso == std::string_view("enlace")) {
            ASSERT_TRUE(QFile::link(ajeno, Lista()));
        } else {
            ASSERT_EQ(::mkfifo(QFile::encodeName(Lista()).constData(), 0600), 0);
        }
        MensajesGrabados m(3);
        Corre(Guion("enlace.sql", "SELEC 1\r\nGO\r\nINSERT INTO CUENTA VALUES (1)\r\n"));
        ASSERT_EQ(m.lista().size(), 1);
        EXPECT_TRUE(m.lista()[0].titulo.contains("Ejecutar"));
        EXPECT_EQ(pruebas::LeeBytes(ajeno), "intacto");
        EXPECT_EQ(Filas("SELECT count(*) FROM CUENTA"), QStringList{"0"});
    }
}

TEST_F(GuionSqlite, ListaFueraDeUnaCarpetaCompartida) {
    // TEMP that others can write in: the list goes to the private temporary folder, where no one
    // else can read or swap it.
    ASSERT_TRUE(QFile::setPermissions(temp, QFileDevice::Permissions(0x7777)));
    MensajesGrabados m;
    Corre(Guion("falla.sql", "SELEC 1\r\n"));
    const QString privada = QDir(dir.filePath("privada")).filePath("Script1323.TXT");
    EXPECT_FALSE(QFile::exists(Lista()));
    EXPECT_TRUE(pruebas::LeeBytes(privada).contains("SELEC 1"));
    EXPECT_EQ(QFile::permissions(privada) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(GuionSqlite, EstadoEnLaVentana) {
    QWidget ventana;
    auto* caja = new PictureBox(&ventana);
    caja->setObjectName("picStatus");
    new QVBoxLayout(&ventana);
    ventana.layout()->addWidget(caja);
    ReiniciaUltimoValorProgreso();
    bool permitido = false, modo = false;
    Ejecutar(Guion("estado.sql", "INSERT INTO CUENTA VALUES (1)\r\nGO\r\nINSERT INTO CUENTA VALUES (2)\r\n"), &ventana,
             {}, permitido, modo);
    EXPECT_EQ(caja->Texto(), "Ciclo: 1(1 de 1) 1%");
    // A window without the status box: the common box, then the run goes on with 5.
    QWidget sinCaja;
    MensajesGrabados m(5);
    Sql("DELETE FROM CUENTA");
    Ejecutar(Guion("estado.sql", "INSERT INTO CUENTA VALUES (1)\r\n"), &sinCaja, {}, permitido, modo);
    ASSERT_FALSE(m.lista().isEmpty());
    EXPECT_TRUE(m.lista()[0].titulo.contains("Ejecutar"));
    EXPECT_EQ(Filas("SELECT count(*) FROM CUENTA"), QStringList{"1"});
}

TEST_F(GuionServidor, VistaDeCuentasYErroresDelServidor) {
    p.Responde("SS_Confidencialidad", Respuesta::Filas({"VALOR", "valoraux"}, {{"SI", ""}}));
    p.Responde("CREATE TABLE A", Respuesta::Cuenta(0));
    p.Responde("CREATE TABLE A", Respuesta::Falla(2714, "There is already an object named 'A' in the database."));
    p.Responde("VISTA_A", Respuesta::Falla(208, "Invalid object name 'A'."));
    p.Responde("VISTA_A", Respuesta::Cuenta(0));
    const QString confidencial =
        "CREATE VIEW dbo.SS_MA_CUENTAS  AS  SELECT MA_CUENTAS.*  FROM MA_CUENTAS_USUARIOS INNER JOIN  MA_CUENTAS ON   "
        "MA_CUENTAS_USUARIOS.Cuenta = MA_CUENTAS.CODIGO INNER   Join TA_USUARIOS ON  "
        "MA_CUENTAS_USUARIOS.GrupoUser = TA_USUARIOS.Grupo   Where (TA_USUARIOS.Nombre = SYSTEM_USER)";
    const QString abierta = "CREATE VIEW dbo.SS_MA_CUENTAS  AS  SELECT *  FROM MA_CUENTAS";
    const QByteArray guion =
        "CREATE VIEW VISTA_A AS SELECT * FROM A\r\nGO\r\nCREATE TABLE A (n int)\r\nGO\r\n"
        "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT 1\r\n";
    MensajesGrabados m;
    Corre(Guion("VISTAS.sql", guion));
    const QStringList esperadas = {
        "SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'SS_Confidencialidad'",
        "SET NOCOUNT ON",
        "CREATE VIEW VISTA_A AS SELECT * FROM A\r\n",
        "CREATE TABLE A (n int)\r\n",
        confidencial,
        "CREATE VIEW VISTA_A AS SELECT * FROM A\r\n",
        "CREATE TABLE A (n int)\r\n",
        confidencial,
    };
    EXPECT_EQ(p.sentencias(), esperadas);
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty());
    EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
    // COMPLETO scripts get the open view, whatever the setting.
    p.Limpia();
    Corre(Guion("COMPLETO.sql", "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT 1\r\n"));
    EXPECT_EQ(p.sentencias(), QStringList({"SET NOCOUNT ON", abierta}));
    // A script without either name runs the view as written.
    p.Limpia();
    Corre(Guion("otro.sql", "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT 1\r\n"));
    EXPECT_EQ(p.sentencias(), QStringList({"SET NOCOUNT ON", "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT 1\r\n"}));
}

// Scripts joined into one file each bring their byte-order mark: none of them reaches the server,
// whether the file reads as UTF-8 or, with one byte that is not, as single-byte text.
TEST_F(GuionServidor, CadaGuionUnidoPierdeSuMarca) {
    const struct Caso {
        const char* nombre;
        QByteArray bytes;
        bool modo;
        QStringList sentencias;
    } casos[] = {
        {"utf8.sql",
         "\xEF\xBB\xBFSELECT 1\r\nGO\r\n\xEF\xBB\xBF-- segundo guion\r\n\xEF\xBB\xBFSELECT 2\r\nGO\r\n"
         "\xEF\xBB\xBFSELECT 3\r\n",
         false,
         {"SET NOCOUNT ON", "SELECT 1\r\n", "SELECT 2\r\n", "SELECT 3\r\n"}},
        {"ansi.sql",
         "\xEF\xBB\xBFSELECT '\xE9'\r\nGO\r\n\xEF\xBB\xBF-- segundo guion\r\n\xEF\xBB\xBFSELECT 2\r\n",
         false,
         {"SET NOCOUNT ON", "SELECT '\u00e9'\r\n", "SELECT 2\r\n"}},
        {"bloques.sql",
         "\xEF\xBB\xBFIF NOT EXISTS (SELECT 1) SELECT 1\r\ngo\r\n\xEF\xBB\xBFIF NOT EXISTS (SELECT 2) SELECT 2\r\n",
         true,
         {"IF NOT EXISTS (SELECT 1) SELECT 1", "IF NOT EXISTS (SELECT 2) SELECT 2"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        p.Limpia();
        MensajesGrabados m;
        bool permitido = false, modo = c.modo;
        Ejecutar(Guion(c.nombre, c.bytes), nullptr, {}, permitido, modo);
        EXPECT_EQ(p.sentencias(), c.sentencias);
        EXPECT_TRUE(m.lista().isEmpty()) << m.textos().join('\n').toStdString();
    }
}

TEST_F(GuionServidor, SegundoModo) {
    p.Responde("FALLA", Respuesta::Falla(102, "Incorrect syntax near 'FALLA'."));
    const QByteArray guion =
        "\r\n"
        "-- cabecera\r\n"
        "IF NOT EXISTS (SELECT 1 FROM sysobjects WHERE name = 'A')\r\n"
        "CREATE TABLE A (n int,\r\n"
        "good_until datetime)\r\n"
        "go\r\n"
        "IF NOT EXISTS (SELECT 1) FALLA 1\r\n"
        "  go  \r\n"
        "IF NOT EXISTS (SELECT 2) FALLA 2\r\n"
        "GO\r\n"
        "  IF NOT EXISTS (SELECT 3)\r\n"
        "ALTER TABLE X\r\n"
        "ADD Y int\r\n"
        "IF NOT EXISTS (SELECT 4) FALLA 4\r\n";
    MensajesGrabados m;
    m.Responde({7});
    bool permitido = false, modo = true;
    Ejecutar(Guion("bloques.sql", guion), nullptr, {}, permitido, modo);
    EXPECT_EQ(
        p.sentencias(),
        QStringList(
            {"IF NOT EXISTS (SELECT 1 FROM sysobjects WHERE name = 'A') CREATE TABLE A (n int, good_until datetime)",
             "IF NOT EXISTS (SELECT 1) FALLA 1",
             "IF NOT EXISTS (SELECT 2) FALLA 2 GO   IF NOT EXISTS (SELECT 3) ALTER TABLE X ADD Y int",
             "IF NOT EXISTS (SELECT 4) FALLA 4"}));
    // The first failure asks (No: no more questions), the second is silent, the last one is
    // always shown plainly.
    ASSERT_EQ(m.lista().size(), 2) << m.textos().join('\n').toStdString();
    EXPECT_EQ(m.lista()[0].texto,
              "Ocurrio el siguiente error Incorrect syntax near 'FALLA'.\r\n- De continuar los "
              "errores, desea seguir visualizandolos?");
    EXPECT_EQ(m.lista()[0].titulo, "Atencion");
    EXPECT_EQ(m.lista()[0].estilo, 4);
    EXPECT_EQ(m.lista()[1].texto, "Incorrect syntax near 'FALLA'.");
    EXPECT_EQ(m.lista()[1].estilo, 0);
    EXPECT_TRUE(pruebas::LeeBytes(Lista()).isEmpty());
}

TEST_F(GuionServidor, SegundoModoGuardia) {
    // Blocks before the guarded line have already run when the password is refused.
    Claves claves;
    MensajesGrabados m;
    bool permitido = false, modo = true;
    Ejecutar(Guion("g.sql", "IF NOT EXISTS (SELECT 1) SELECT 1\r\nIF NOT EXISTS (SELECT 2)\r\ndrop table B\r\n"),
             nullptr, {}, permitido, modo);
    EXPECT_EQ(p.sentencias(), QStringList{"IF NOT EXISTS (SELECT 1) SELECT 1"});
    EXPECT_EQ(claves.prompts.size(), 1);
    EXPECT_EQ(m.lista().size(), 1);
}
