// Real SQLite files through the Access/Jet providers, opened as the old file databases were.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "foundation/data/ado/ado.h"
#include "tests/support/apoyo.h"
#include "tests/support/sqlite_prueba.h"

using namespace ado;
using plataforma::ErrorApp;
using pruebas::NumeroDe;

namespace {

// Fixture with two configuration rows, one key holding a quote; one TIPOS row with a column for
// each declared type; 500 numbers; and a view over them.
class BaseSqlite : public pruebas::ArchivoJet {
protected:
    void SetUp() override {
        Prepara(R"(
            CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL PRIMARY KEY, VALOR VARCHAR(255) NOT NULL,
                                           VALORAUX TEXT);
            INSERT INTO TA_CONFIGURACION VALUES ('Servidor', 'srv1', NULL);
            INSERT INTO TA_CONFIGURACION VALUES ('Clave''Rara', 'x', 'y');
            CREATE TABLE TIPOS (A INTEGER, B SMALLINT, C TINYINT, D BIGINT, E BIT, F MONEY, G DECIMAL(10,2),
                                H FLOAT, I DATETIME, J VARCHAR(30), K TEXT, L BLOB, M CHAR(3));
            INSERT INTO TIPOS VALUES (1, 2, 3, 4000000000, 1, 12.5, 3.25, 1.5, '2024-01-15 10:30:05', 'texto',
                                      'memo', x'0102', 'abc');
            CREATE TABLE NUMEROS (N INTEGER);
            WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 500) INSERT INTO NUMEROS SELECT n FROM s;
            CREATE VIEW V_NUMEROS AS SELECT N FROM NUMEROS;)");
    }
};

}  // namespace

TEST_F(BaseSqlite, ArchivosQueNoSeAbrenComoEnElMotorDeArchivos) {
    // A directory whose name looks like a database file.
    QDir(dir_.path()).mkdir("carpeta.mdb");
    // 20 bytes that are no SQLite file, so the open must report a format error instead of a
    // missing file.
    ASSERT_TRUE(
        pruebas::EscribeBytes(dir_.filePath("viejo.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)));
    struct Caso {
        QString ruta;
        QString estado;
    };
    // Each path is paired with the SQLState it must report: a missing directory, a missing file, a
    // directory, and a file that is no SQLite file.
    const Caso casos[] = {{dir_.filePath("no_existe/datos.mdb"), "3044"},
                          {dir_.filePath("falta.mdb"), "3024"},
                          {dir_.filePath("carpeta.mdb"), "3051"},
                          {dir_.filePath("viejo.mdb"), "3343"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        Connection cn;
        // The password is in the string so the next check can make sure the error description
        // never repeats it.
        const QString cadena =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + c.ruta + ";Jet OLEDB:Database Password=secreta;";
        try {
            cn.Open(cadena);
            ADD_FAILURE() << "abrió";
        } catch (const ErrorApp& e) {
            EXPECT_EQ(e.numero(), plataforma::kErrFallo);
            EXPECT_FALSE(e.registro().descripcion.contains("secreta"));
        }
        // Exactly one error, with the general failure number, and the connection stays closed.
        ASSERT_EQ(cn.Errors().Count(), 1);
        EXPECT_EQ(cn.Errors()[0].SQLState, c.estado);
        EXPECT_EQ(cn.Errors()[0].Number, plataforma::kErrFallo);
        EXPECT_EQ(cn.State(), adStateClosed);
    }
    // A failed open creates neither the missing file nor its missing directory.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("falta.mdb")));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no_existe")));
    if (geteuid() != 0) {  // root reads anything
        // With every permission removed the file cannot be opened, and it reports the same state
        // as the directory case.
        QFile::setPermissions(ruta_, QFileDevice::Permissions());
        Connection cn;
        EXPECT_EQ(NumeroDe([&] { cn.Open(cadena_); }), plataforma::kErrFallo);
        EXPECT_EQ(cn.Errors()[0].SQLState, "3051");
    }
}

TEST_F(BaseSqlite, EjecutaYErroresDeSentenciaConSusNumeros) {
    Connection cn;
    // a Windows form of the file name, in another case: the drive goes, backslashes become "/"
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source =C:" +
            QString(ruta_).replace('/', '\\').replace("datos.mdb", "DATOS.MDB") + ";User ID=Admin;");
    int32_t n = -1;
    // VALORAUX changes on both configuration rows, so the count is 2.
    cn.Execute("UPDATE TA_CONFIGURACION SET VALORAUX = 'z'", &n);
    EXPECT_EQ(n, 2);
    auto rs = cn.Execute("SELECT COUNT(*) AS CUANTOS FROM NUMEROS");
    ASSERT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->Fields("cuantos").Value().toInt(), 500);
    // A statement that returns no rows gives a closed recordset.
    EXPECT_EQ(cn.Execute("DELETE FROM NUMEROS WHERE N > 1000")->State(), adStateClosed);
    // a batch runs to its end
    cn.Execute("INSERT INTO NUMEROS VALUES (1001); INSERT INTO NUMEROS VALUES (1002)", &n);
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS WHERE N > 1000")->Fields(0).Value().toInt(), 2);
    EXPECT_EQ(n, 1);
    cn.Execute("UPDATE NUMEROS SET N = N WHERE N = 1; -- it's done\n");  // a comment after the last statement
    // a failing statement does not stop the ones after it; its error is the one raised
    EXPECT_EQ(NumeroDe([&] { cn.Execute("INSERT INTO NO_HAY VALUES (1); INSERT INTO NUMEROS VALUES (1003)"); }),
              plataforma::kErrNoTabla);
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS WHERE N = 1003")->Fields(0).Value().toInt(), 1);
    // nor does one that fails on its third row
    EXPECT_NE(NumeroDe([&] {
                  // abs of the smallest 64-bit integer has no 64-bit result, so SQLite raises an
                  // error on row N = 3; the insert after it still runs.
                  cn.Execute(
                      "SELECT CASE WHEN N = 3 THEN abs(-9223372036854775807 - 1) ELSE N END FROM NUMEROS "
                      "ORDER BY N; INSERT INTO NUMEROS VALUES (1004)");
              }),
              0);
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS WHERE N = 1004")->Fields(0).Value().toInt(), 1);
    struct Caso {
        const char* sql;
        int32_t numero;
        const char* estado;
        const char* texto;
    };
    // Descriptions are the engine's text exactly. The syntax error has no state to check, and both
    // constraint failures share the integrity number and state 3022.
    const Caso casos[] = {{"SELECT * FROM NO_HAY", plataforma::kErrNoTabla, "3078", "no such table: NO_HAY"},
                          {"SELEC MAL ESCRITO", plataforma::kErrComando, nullptr, R"(near "SELEC": syntax error)"},
                          {"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Servidor', 'otro')",
                           plataforma::kErrIntegridad, "3022", "UNIQUE constraint failed: TA_CONFIGURACION.CLAVE"},
                          {"INSERT INTO TA_CONFIGURACION (CLAVE) VALUES ('Nueva')", plataforma::kErrIntegridad, "3022",
                           "NOT NULL constraint failed: TA_CONFIGURACION.VALOR"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(NumeroDe([&] { cn.Execute(c.sql); }), c.numero);
        ASSERT_GE(cn.Errors().Count(), 1);
        EXPECT_EQ(cn.Errors()[0].Number, c.numero);
        EXPECT_EQ(cn.Errors()[0].Description, QString::fromUtf8(c.texto));
        if (c.estado) {
            EXPECT_EQ(cn.Errors()[0].SQLState, c.estado);
        }
    }
    // a failing Recordset.Open reports the same way
    Recordset rs2;
    // Recordset.Open reports the same number and stays closed.
    EXPECT_EQ(NumeroDe([&] { rs2.Open("SELECT * FROM NO_HAY", &cn); }), plataforma::kErrNoTabla);
    EXPECT_EQ(rs2.State(), adStateClosed);
}

TEST_F(BaseSqlite, RecorridoEnFlujoYOtraSentenciaEnMedio) {
    Connection cn;
    cn.Open(cadena_);
    Recordset rs;
    rs.Open("SELECT N FROM NUMEROS ORDER BY N", &cn, adOpenForwardOnly, adLockReadOnly);
    // A forward-only, read-only open streams, and RecordCount is -1 because the total is not known
    // while rows are still being stepped.
    EXPECT_TRUE(rs.LeeEnFlujo());
    EXPECT_EQ(rs.RecordCount(), -1);
    long suma = 0, filas = 0;
    while (!rs.EOF_()) {
        suma += rs.Fields("n").Value().toInt();
        ++filas;
        if (filas == 10) {
            // another statement on the same connection while rows are still unread
            auto otro = cn.Execute("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'Servidor'");
            EXPECT_EQ(otro->Fields(0).Value().toString(), "srv1");
            EXPECT_FALSE(rs.LeeEnFlujo());
        }
        rs.MoveNext();
    }
    EXPECT_EQ(filas, 500);
    // 1 + 2 + … + 500 = 125250.
    EXPECT_EQ(suma, 500 * 501 / 2);
    EXPECT_FALSE(rs.BOF());
    rs.Close();

    // first, last and first again on a forward-only recordset: all rows come into memory
    Recordset arbol;
    arbol.Open("SELECT N FROM NUMEROS ORDER BY N", &cn, adOpenForwardOnly, adLockReadOnly);
    // Moving back to the first row after MoveLast works only because all rows are now held in
    // memory, and so RecordCount is known to be 500.
    arbol.MoveFirst();
    arbol.MoveLast();
    EXPECT_EQ(arbol.Fields(0).Value().toInt(), 500);
    arbol.MoveFirst();
    EXPECT_EQ(arbol.RecordCount(), 500);
    // GetRows from the first row takes all 500 and leaves the recordset at EOF.
    const auto filasArbol = arbol.GetRows();
    ASSERT_EQ(filasArbol.size(), 500);
    EXPECT_EQ(filasArbol[499][0].toInt(), 500);
    EXPECT_TRUE(arbol.EOF_());
    Recordset avanzado;
    // Unlike arbol, which asked for MoveFirst before it had moved, this one has already moved a
    // row, and the return to the first row is refused with the number shown.
    avanzado.Open("SELECT N FROM NUMEROS ORDER BY N", &cn);
    avanzado.MoveNext();
    EXPECT_EQ(NumeroDe([&] { avanzado.MoveFirst(); }), plataforma::HR(0x80040E24u));

    Recordset estatico;
    // A static cursor loads every row in advance, so it can move in both directions: from the last
    // row, three MovePrevious calls pass row 1 and land on BOF.
    estatico.Open("SELECT N FROM NUMEROS WHERE N <= 3 ORDER BY N", &cn, adOpenStatic, adLockReadOnly);
    EXPECT_FALSE(estatico.LeeEnFlujo());
    EXPECT_EQ(estatico.RecordCount(), 3);
    estatico.MoveLast();
    EXPECT_EQ(estatico.Fields(0).Value().toInt(), 3);
    estatico.MovePrevious();
    estatico.MovePrevious();
    estatico.MovePrevious();
    EXPECT_TRUE(estatico.BOF());
    estatico.MoveFirst();
    EXPECT_EQ(estatico.Fields(0).Value().toInt(), 1);

    Recordset vacio;
    // An empty result is both BOF and EOF, and reading a field there raises 3021.
    vacio.Open("SELECT N FROM NUMEROS WHERE N < 0", &cn);
    EXPECT_TRUE(vacio.BOF());
    EXPECT_TRUE(vacio.EOF_());
    EXPECT_EQ(NumeroDe([&] { vacio.Fields("N").Value(); }), 3021);
    // a failure met while the rest is read into memory is raised where the rows end
    Recordset roto;
    // The overflow is met on row N = 20. After ten moves, the SELECT 1 forces the rest into
    // memory, where the failure is hit; rows 11 through 19 are still read (leidas reaches 19), and
    // the error is raised only when the kept rows run out, leaving EOF.
    roto.Open("SELECT CASE WHEN N = 20 THEN abs(-9223372036854775807 - 1) ELSE N END AS V FROM NUMEROS", &cn);
    for (int i = 0; i < 10; ++i) roto.MoveNext();
    cn.Execute("SELECT 1");
    int32_t alFinal = 0;
    long leidas = 10;
    try {
        for (; !roto.EOF_(); roto.MoveNext()) ++leidas;
    } catch (const ErrorApp& e) {
        alFinal = e.numero();
    }
    EXPECT_EQ(leidas, 19);
    EXPECT_NE(alFinal, 0);
    EXPECT_TRUE(roto.EOF_());
    EXPECT_GE(cn.Errors().Count(), 1);
    roto.Close();
    // closing a streaming recordset early lets the connection go on
    Recordset corto;
    // Closed without reading anything.
    corto.Open("SELECT N FROM NUMEROS", &cn);
    corto.Close();
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 500);
}

// The file's own reading and the SQLite driver's give each column the same type, size and value.
TEST_F(BaseSqlite, TiposTamanosYValores) {
    struct Caso {
        const char* campo;
        int tipo;
        int32_t tamano;
        QVariant valor;
    };
    // Each column's type, DefinedSize and value. Sizes do not always follow the declaration:
    // DECIMAL(10,2) reports 19, and BIT reports 2.
    const Caso casos[] = {
        {"A", adInteger, 4, 1},
        {"B", adSmallInt, 2, 2},
        {"C", adUnsignedTinyInt, 1, 3},
        {"D", adBigInt, 8, qlonglong(4000000000LL)},
        {"E", adBoolean, 2, true},
        {"F", adCurrency, 8, 12.5},
        {"G", adNumeric, 19, 3.25},
        {"H", adDouble, 8, 1.5},
        {"I", adDate, 8, QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5))},
        {"J", adVarWChar, 30, QString("texto")},
        {"K", adLongVarWChar, 536870910, QString("memo")},
        {"L", adLongVarBinary, 1073741823, QByteArray("\x01\x02")},
        {"M", adWChar, 3, QString("abc")},
    };
    // The native string and the SQLite ODBC driver must agree on every one of the 13 columns.
    for (const QString& cadena : {cadena_, "Provider=MSDASQL;Driver={SQLite3};Database=" + ruta_ + ";NoCreat=1;"}) {
        SCOPED_TRACE(cadena.toStdString());
        Connection conexion;
        conexion.Open(cadena);
        Recordset rs;
        rs.Open("SELECT * FROM TIPOS", &conexion);
        ASSERT_EQ(rs.Fields().Count(), 13);
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.campo);
            Field f = rs.Fields(c.campo);
            EXPECT_EQ(f.Type(), c.tipo);
            EXPECT_EQ(f.DefinedSize(), c.tamano);
            EXPECT_EQ(f.Value(), c.valor);
            // Checking the type id as well catches values that are equal as numbers but held in a
            // different type.
            EXPECT_EQ(f.Value().typeId(), c.valor.typeId());
        }
    }
    Connection cn;
    cn.Open(cadena_);
    auto nulo = cn.Execute("SELECT VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = 'Servidor'");
    // A NULL reads as a null QVariant that is still valid, not as an empty, invalid one.
    EXPECT_TRUE(nulo->Fields(0).Value().isNull());
    EXPECT_TRUE(nulo->Fields(0).Value().isValid());
    // nulls in number columns between text ones, row after row of the same result
    cn.Execute(
        "INSERT INTO TIPOS (A, J, H) VALUES (NULL, 'segunda', NULL); INSERT INTO TIPOS (A, J, H) VALUES (7, NULL, "
        "2.5)");
    Recordset filas;
    filas.Open("SELECT J, A, K, H FROM TIPOS ORDER BY rowid", &cn);
    QStringList vistas;
    for (; !filas.EOF_(); filas.MoveNext()) {
        QStringList f;
        for (const char* c : {"J", "A", "K", "H"}) {
            const QVariant v = filas.Fields(c).Value();
            f << (v.isNull() ? QString("null") : v.toString());
        }
        vistas << f.join(',');
    }
    EXPECT_EQ(vistas, QStringList({"texto,1,memo,1.5", "segunda,null,null,null", "null,7,null,2.5"}));
    // text longer than its declared size and than one read, accents split across reads
    const QString largo = QString("áé").repeated(3000) + "fin";
    cn.Execute("DELETE FROM TIPOS");
    // The text goes straight into the SQL string, which works because largo holds no quotes.
    cn.Execute("INSERT INTO TIPOS (J, K, M) VALUES ('" + largo + "', '" + largo.left(1000) + "', 'ñandú')");
    Recordset textos;
    textos.Open("SELECT J, K, M FROM TIPOS", &cn);
    EXPECT_EQ(textos.Fields("J").Value().toString(), largo);
    EXPECT_EQ(textos.Fields("K").Value().toString(), largo.left(1000));
    EXPECT_EQ(textos.Fields("M").Value().toString(), "ñandú");
}

// A text that is no date, kept in a date column, reads the same from the file itself and through
// the SQLite driver: the text as it is, however long, accents across the driver's first read.
TEST_F(BaseSqlite, TextoQueNoEsFechaIgualPorAmbosCaminos) {
    // The 63 one-byte x's put the ñ's two bytes at positions 64 and 65, on either side of a
    // 64-byte boundary.
    const QStringList textos = {"no es fecha",
                                "",
                                "  con blancos  ",
                                "2024-02-30",
                                "15/01/2024",
                                "24:00",
                                "fecha " + QString("á").repeated(40) + " fin",
                                QString("x").repeated(63) + "ñ"};
    {
        // The writing connection lives in its own block, so it is closed before the two reading
        // connections open.
        Connection cn;
        cn.Open(cadena_);
        cn.Execute("DELETE FROM TIPOS");
        for (qsizetype i = 0; i < textos.size(); ++i)
            cn.Execute(QString("INSERT INTO TIPOS (A, I) VALUES (%1, '%2')").arg(i).arg(textos[i]));
    }
    QList<QVariant> leidos[2];
    int camino = 0;
    for (const QString& cadena : {cadena_, "Provider=MSDASQL;Driver={SQLite3};Database=" + ruta_ + ";NoCreat=1;"}) {
        Connection conexion;
        conexion.Open(cadena);
        Recordset rs;
        rs.Open("SELECT I FROM TIPOS ORDER BY A", &conexion);
        // The column reports adDate from its declaration, even though every value in it is text.
        EXPECT_EQ(rs.Fields("I").Type(), adDate);
        for (; !rs.EOF_(); rs.MoveNext()) leidos[camino] << rs.Fields("I").Value();
        ++camino;
    }
    ASSERT_EQ(leidos[0].size(), textos.size());
    ASSERT_EQ(leidos[1].size(), textos.size());
    for (qsizetype i = 0; i < textos.size(); ++i) {
        SCOPED_TRACE(textos[i].toStdString());
        // The native path returns each text as a string, unchanged; the ODBC path must give the
        // same type and value.
        EXPECT_EQ(leidos[0][i].typeId(), QMetaType::QString);
        EXPECT_EQ(leidos[0][i].toString(), textos[i]);
        EXPECT_EQ(leidos[1][i].typeId(), leidos[0][i].typeId());
        EXPECT_EQ(leidos[1][i], leidos[0][i]);
    }
}

TEST_F(BaseSqlite, AltaYCambioConParametros) {
    Connection cn;
    cn.Open(cadena_);
    Recordset rs;
    // The quote and semicolon sit inside the literal, so the statement runs as a single query. No
    // row matches, and the recordset opens at BOF.
    rs.Open("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'O''Brien; DROP TABLE X'", &cn, adOpenDynamic,
            adLockOptimistic);
    ASSERT_TRUE(rs.BOF());
    rs.AddNew();
    EXPECT_EQ(rs.EditMode(), adEditAdd);
    // The field name matches ignoring case. The key is written as a value, never run as SQL: the
    // row list below shows that the table and its other rows survive.
    rs.Fields("clave") = QString("O'Brien; DROP TABLE X");
    rs.Fields("VALOR") = QString("con 'comillas'");
    rs.Update();
    EXPECT_EQ(rs.EditMode(), adEditNone);
    EXPECT_EQ(rs.Fields("VALOR").Value().toString(), "con 'comillas'");
    rs.Close();

    Recordset cambio;
    // Bracketed names and with(nolock) are accepted, and 'servidor' finds 'Servidor'.
    cambio.Open("SELECT * FROM [TA_CONFIGURACION] with(nolock) WHERE CLAVE = 'servidor'", &cn, adOpenDynamic,
                adLockOptimistic);
    ASSERT_FALSE(cambio.EOF_());  // text keys compare ignoring case
    cambio.Fields("VALOR") = QString("srv2");
    cambio.Update();
    cambio.Close();

    auto todo = cn.Execute("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE");
    QStringList filas;
    for (; !todo->EOF_(); todo->MoveNext())
        filas << todo->Fields(0).Value().toString() + "=" + todo->Fields(1).Value().toString();
    // ORDER BY CLAVE puts the keys starting with C, O and S in that order.
    EXPECT_EQ(filas, QStringList({"Clave'Rara=x", "O'Brien; DROP TABLE X=con 'comillas'", "Servidor=srv2"}));

    // a failing Update leaves the edit pending: Close refuses until it is cancelled
    Recordset malo;
    malo.Open("SELECT * FROM TA_CONFIGURACION", &cn, adOpenDynamic, adLockOptimistic);
    malo.AddNew();
    malo.Fields("CLAVE") = QString("SinValor");
    // Leaving out VALOR breaks NOT NULL, so Update raises the integrity number; Close then refuses
    // with 3219 until CancelUpdate drops the pending addition.
    EXPECT_EQ(NumeroDe([&] { malo.Update(); }), plataforma::kErrIntegridad);
    EXPECT_EQ(NumeroDe([&] { malo.Close(); }), 3219);
    malo.CancelUpdate();
    malo.Close();
    // a table without a primary key: the row is found by all its original values
    Recordset sinClave;
    // NUMEROS has no key, so the update must find its row by the old value 5. The counts below
    // (one row among 5 and 5000, one at 5000) show the row was changed, not copied.
    sinClave.Open("SELECT * FROM NUMEROS WHERE N = 5", &cn, adOpenDynamic, adLockOptimistic);
    sinClave.Fields("N") = 5000;
    sinClave.Update();
    sinClave.Close();
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS WHERE N IN (5, 5000)")->Fields(0).Value().toInt(), 1);
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS WHERE N = 5000")->Fields(0).Value().toInt(), 1);
    // a row deleted since it was read is not silently left unchanged
    Recordset borrada;
    borrada.Open("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'Servidor'", &cn, adOpenDynamic, adLockOptimistic);
    // The row is deleted behind the recordset, so Update finds nothing to change and raises the
    // number shown, with one error. The edit stays in progress so the caller can cancel it.
    cn.Execute("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'Servidor'");
    borrada.Fields("VALOR") = QString("srv3");
    EXPECT_EQ(NumeroDe([&] { borrada.Update(); }), plataforma::HR(0x80040E38u));
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(cn.Errors()[0].Number, plataforma::HR(0x80040E38u));
    EXPECT_EQ(borrada.EditMode(), adEditInProgress);
    borrada.CancelUpdate();
    borrada.Close();
    // read-only recordsets refuse changes
    Recordset lectura;
    lectura.Open("SELECT * FROM TA_CONFIGURACION", &cn);
    // The default open is read-only, so both adding a row and assigning a field are refused with
    // 3251.
    EXPECT_EQ(NumeroDe([&] { lectura.AddNew(); }), 3251);
    EXPECT_EQ(NumeroDe([&] { lectura.Fields("VALOR") = QString("x"); }), 3251);
}

// What is written lands on the row it came from, or is refused; counts and types as declared.
TEST_F(BaseSqlite, CambiosEnLaFilaLeidaYNadaMas) {
    Connection cn;
    cn.Open(cadena_);
    // SIN_CLAVE has two rows that share A = 1, only one of them with a NULL B.
    cn.Execute(
        "CREATE TABLE SIN_CLAVE (A INTEGER, B VARCHAR(10)); INSERT INTO SIN_CLAVE VALUES (1, NULL);"
        "INSERT INTO SIN_CLAVE VALUES (1, 'x'); CREATE TABLE MARCAS (K INTEGER PRIMARY KEY, ACTIVO BOOLEAN);"
        "INSERT INTO MARCAS VALUES (1, 1)");
    // a row without a key and with a Null is found by that Null
    Recordset nulo;
    nulo.Open("SELECT * FROM SIN_CLAVE WHERE B IS NULL", &cn, adOpenDynamic, adLockOptimistic);
    ASSERT_FALSE(nulo.EOF_());
    // Only the NULL row changes ("2|<null>", "1|x"). Matching by A alone would change both rows,
    // and B = NULL would match neither, so the row must be found with B IS NULL.
    nulo.Fields("A") = 2;
    EXPECT_EQ(NumeroDe([&] { nulo.Update(); }), 0);
    nulo.CancelUpdate();
    nulo.Close();
    EXPECT_EQ(pruebas::FilasSqlite(ruta_, "SELECT A, B FROM SIN_CLAVE ORDER BY rowid"),
              QStringList({"2|<null>", "1|x"}));
    // a query over two tables names no single table to write to
    for (const char* sql : {"SELECT * FROM SIN_CLAVE JOIN MARCAS ON A = K", "SELECT * FROM SIN_CLAVE, MARCAS",
                            "SELECT * FROM SIN_CLAVE INNER JOIN MARCAS ON A = K"}) {
        SCOPED_TRACE(sql);
        Recordset junta;
        junta.Open(sql, &cn, adOpenDynamic, adLockOptimistic);
        EXPECT_EQ(NumeroDe([&] { junta.AddNew(); }), 3251);
    }
    // the count is the first statement's that has one
    int32_t n = -1;
    // The first UPDATE touches N 1 to 3 and the second N 1 to 10, so n is 3.
    cn.Execute("UPDATE NUMEROS SET N = N WHERE N <= 3; UPDATE NUMEROS SET N = N WHERE N <= 10", &n);
    EXPECT_EQ(n, 3);
    // a BOOLEAN column reads as a Boolean
    auto marcas = cn.Execute("SELECT ACTIVO FROM MARCAS");
    EXPECT_EQ(marcas->Fields(0).Type(), adBoolean);
    EXPECT_EQ(marcas->Fields(0).Value().typeId(), QMetaType::Bool);
    // the file's schema cannot be written through statements
    cn.Execute("PRAGMA writable_schema = ON");
    EXPECT_NE(NumeroDe([&] { cn.Execute("UPDATE sqlite_master SET sql = 'x' WHERE name = 'NUMEROS'"); }), 0);
    EXPECT_EQ(pruebas::FilasSqlite(ruta_, "SELECT COUNT(*) FROM NUMEROS"), QStringList{"500"});
}

TEST_F(BaseSqlite, DialectoDelServidorSobreSqlite) {
    Connection cn;
    cn.Open(cadena_);
    // The subquery gives 500, so the filter is N > 490, and TOP 3 ordered by N gives 491, 492 and
    // 493.
    auto rs = cn.Execute(
        "SELECT TOP 3 N FROM NUMEROS with(nolock) WHERE N > (SELECT TOP 1 N FROM NUMEROS ORDER BY N DESC) - 10 ORDER "
        "BY N");
    QList<int> n;
    for (; !rs->EOF_(); rs->MoveNext()) n << rs->Fields(0).Value().toInt();
    EXPECT_EQ(n, QList<int>({491, 492, 493}));
    // VALORAUX is NULL, so ISNULL gives 'nada'; LEN('Servidor') is 8; the trimmed key matches
    // 'SERVIDOR' ignoring case.
    rs = cn.Execute(
        "SELECT ISNULL(VALORAUX, 'nada') AS V, LEN(CLAVE) AS L, GETDATE() AS F FROM TA_CONFIGURACION "
        "WHERE LTRIM(RTRIM(CLAVE)) = 'SERVIDOR'");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("V").Value().toString(), "nada");
    EXPECT_EQ(rs->Fields("L").Value().toInt(), 8);
    EXPECT_FALSE(rs->Fields("F").Value().toString().isEmpty());
    // literals keep their text
    cn.Execute("INSERT INTO TA_CONFIGURACION VALUES ('SELECT TOP 5 with(nolock)', 'LEN(x) GETDATE()', NULL)");
    rs = cn.Execute("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'select top 5 with(nolock)'");
    EXPECT_EQ(rs->Fields(0).Value().toString(), "LEN(x) GETDATE()");
}

TEST_F(BaseSqlite, PreguntasDeEsquema) {
    Connection cn;
    cn.Open(cadena_);
    auto tablas = cn.OpenSchema(adSchemaTables);
    QStringList nombres;
    for (; !tablas->EOF_(); tablas->MoveNext()) nombres << tablas->Fields("TABLE_NAME").Value().toString();
    EXPECT_TRUE(nombres.contains("TA_CONFIGURACION"));
    EXPECT_TRUE(nombres.contains("V_NUMEROS"));
    // The catalog "otra_base" filters nothing out, and the columns come in declared order.
    auto columnas = cn.OpenSchema(adSchemaColumns, {"otra_base", QVariant(), "TA_CONFIGURACION"});
    QStringList campos;
    for (; !columnas->EOF_(); columnas->MoveNext()) campos << columnas->Fields("COLUMN_NAME").Value().toString();
    EXPECT_EQ(campos, QStringList({"CLAVE", "VALOR", "VALORAUX"}));
    // An unknown schema number is refused with 3001.
    EXPECT_EQ(NumeroDe([&] { cn.OpenSchema(99); }), 3001);
}

// A second BeginTrans does nothing: a nested caller gets no error, and the one transaction open
// is ended by the first commit or rollback.
TEST_F(BaseSqlite, SegundoBeginTransNoHaceNada) {
    Connection cn;
    cn.Open(cadena_);
    auto cuenta = [&] { return cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(); };
    cn.BeginTrans();
    cn.Execute("DELETE FROM NUMEROS WHERE N = 1");
    // The nested BeginTrans neither raises an error nor adds one to Errors.
    EXPECT_EQ(NumeroDe([&] { cn.BeginTrans(); }), 0);
    EXPECT_EQ(cn.Errors().Count(), 0);
    cn.Execute("DELETE FROM NUMEROS WHERE N = 2");
    // A single rollback undoes both deletes, the one before the second BeginTrans and the one
    // after it, so all 500 rows are back.
    cn.RollbackTrans();
    EXPECT_EQ(cuenta(), 500);
    // nothing is left open: what follows is written at once
    EXPECT_EQ(NumeroDe([&] { cn.RollbackTrans(); }), 0);
    cn.Execute("DELETE FROM NUMEROS WHERE N = 3");
    // FilasSqlite reads the file through its own connection, so 499 shows that the delete was
    // written at once, outside any transaction.
    EXPECT_EQ(pruebas::FilasSqlite(ruta_, "SELECT COUNT(*) FROM NUMEROS"), QStringList{"499"});
}

TEST_F(BaseSqlite, TransaccionDeshecha) {
    Connection cn;
    cn.Open(cadena_);
    // ending a transaction that was never begun does nothing, as with the driver's switch
    EXPECT_EQ(NumeroDe([&] { cn.CommitTrans(); }), 0);
    EXPECT_EQ(NumeroDe([&] { cn.RollbackTrans(); }), 0);
    cn.BeginTrans();
    // Deleting every row and rolling back leaves 500; deleting N = 1 and committing leaves 499.
    cn.Execute("DELETE FROM NUMEROS");
    cn.RollbackTrans();
    cn.BeginTrans();
    cn.Execute("DELETE FROM NUMEROS WHERE N = 1");
    cn.CommitTrans();
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 499);
    // closing with a transaction open undoes it and really closes the file
    cn.BeginTrans();
    cn.Execute("DELETE FROM NUMEROS");
    cn.Close();
    // Open with no argument reopens with the earlier connection string. The 499 rows show that
    // closing rolled back the delete of every row.
    cn.Open();
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 499);
    cn.Execute("DELETE FROM NUMEROS WHERE N = 2");  // no lock left behind
    // The delete on the reopened connection runs and leaves 498.
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) FROM NUMEROS")->Fields(0).Value().toInt(), 498);
}
