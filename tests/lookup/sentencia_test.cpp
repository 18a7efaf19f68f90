// The lookup statements, the definition file and the F5 filters.
#include "lookup/sentencia_consulta.h"
#include "tests/support/apoyo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace consultas;

namespace {

// Cuts the text to ancho bytes or pads it up to ancho with relleno, so every field has a fixed
// width: Campo("AB", 4) gives "AB  " and Campo("ABCDE", 4) gives "ABCD".
QByteArray Campo(const QByteArray& texto, int ancho, char relleno = ' ') {
    QByteArray b = texto.left(ancho);
    // When the text was cut, b.size() equals ancho and nothing is appended.
    b.append(ancho - b.size(), relleno);
    return b;
}

// Lays out one definition record: a 100-byte header, a 100-byte name, 500 bytes of field list and
// 500 bytes of filter, then two NUL bytes, 1202 bytes in all. The name and filter padding can be
// chosen, so records padded with something other than blanks can be written.
QByteArray Registro(const QByteArray& nombre, const QByteArray& campos, const QByteArray& filtro,
                    char rellenoNombre = ' ', char rellenoFiltro = ' ') {
    QByteArray r =
        Campo("HDR", 100) + Campo(nombre, 100, rellenoNombre) + Campo(campos, 500) + Campo(filtro, 500, rellenoFiltro);
    r.append(2, '\0');
    return r;
}

// One row of the ArmaSentencia table: the inputs copied into EntradaConsulta, what the record
// lookup and the field probe answer, and the expected kind, statement, returned condition and
// search field.
struct Caso {
    const char* nombre;
    QString sql, where, cb, opcional;
    int limite;
    bool mascaras;
    // An empty mascara makes the record lookup find nothing for the name.
    std::optional<MascaraConsulta> mascara;
    // An empty campos makes the probe find no fields.
    std::optional<QStringList> campos;
    SalidaConsulta::Tipo tipo;
    QString esperada, whereDevuelto, cbDevuelto;
};

}  // namespace

// The table covers three roads: a full SELECT gets the condition appended, wrapped in blanks and
// parentheses unless it begins with a whole-word WHERE or is already parenthesised; a name with a
// record becomes a TOP select of the record's fields with with(nolock), the record's filter taking
// the place of the condition; a name without one is probed for its fields. A name holding a
// semicolon or a comment mark is refused.
TEST(ArmaSentencia, TablaDeCasos) {
    // The probe's answer for most cases; with it the expected statements select PRECIO,
    // DESCRIPCION and CODIGO and order by DESCRIPCION.
    const QStringList t9 = {"ID", "CODIGO", "DESCRIPCION", "PRECIO"};
    // Wraps a record's name, field list and filter in the optional the record lookup returns.
    const auto M = [](QString n, QString c, QString f) {
        return std::optional<MascaraConsulta>(MascaraConsulta{n, c, f});
    };
    // clang-format off
    const Caso casos[] = {
        {"E1 vista reemplazada y WHERE", "SELECT * FROM V_MA_ARTICULOS", "A=1", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM VT_MA_ARTICULOS WHERE  (A=1) ", " (A=1) ", ""},
        {"E2 condicion con su WHERE", "SELECT * FROM T", "where A=1", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM T where A=1 ", "where A=1", ""},
        {"WHERE como comienzo de un nombre", "SELECT * FROM T", "WHEREHOUSE=1", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM T WHERE  (WHEREHOUSE=1) ", " (WHEREHOUSE=1) ", ""},
        {"WHERE solo en una subconsulta", "SELECT * FROM T", "A IN (SELECT x FROM y WHERE z=1)", "", "", 1000, false,
         {}, {}, SalidaConsulta::Mostrar, "SELECT * FROM T WHERE  (A IN (SELECT x FROM y WHERE z=1)) ",
         " (A IN (SELECT x FROM y WHERE z=1)) ", ""},
        {"condicion entre parentesis sin envolver", "SELECT * FROM T", "(A=1)", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM T WHERE (A=1)", "(A=1)", ""},
        {"E3 clientes", "VT_CLIENTES", "", "", "", 1000, true, M("VT_CLIENTES", "|CODIGO|NOMBRE|", ""), {},
         SalidaConsulta::Mostrar,
         "SELECT TOP 1000 CODIGO,NOMBRE FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY CODIGO", "",
         "CODIGO"},
        {"E4 articulos", "v_ma_articulos", "", "DESCRIPCION", "", 1000, true,
         M("v_ma_articulos", "CODIGO,DESCRIPCION,PRECIO1", ""), {}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 CODIGO,DESCRIPCION,PRECIO1 FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER "
         "BY DESCRIPCION",
         "", "DESCRIPCION"},
        {"E5 el filtro del registro gana", "MA_CUENTAS", "A=1", "", "", 1000, true,
         M("MA_CUENTAS", "CODIGO,NOMBRE", "IMPUTABLE = 1"), {}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  WHERE IMPUTABLE = 1 ORDER BY CODIGO", " (A=1) ",
         "CODIGO"},
        {"E6 filtro en blanco", "MA_CUENTAS", "A=1", "", "", 1000, true, M("MA_CUENTAS", "CODIGO,NOMBRE", ""), {},
         SalidaConsulta::Mostrar,
         "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  WHERE  (A=1)  ORDER BY CODIGO", " (A=1) ",
         "CODIGO"},
        {"E7 una sola columna", "T", "A=1", "", "", 1000, true, M("T", "CODIGO", ""), {}, SalidaConsulta::Rechazada,
         "T", " (A=1) ", ""},
        {"E8 comas de sobra", "T", "", "", "", 1000, true, M("T", ",,X,Y,,", ""), {}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 X,Y FROM T  with(nolock)  ORDER BY X", "", "X"},
        {"E9 campos de la tabla", "T", "", "", "", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T  ORDER BY DESCRIPCION", "", "DESCRIPCION"},
        {"E10 con condicion", "T", "A=1", "", "", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T WHERE   (A=1)  ORDER BY DESCRIPCION", " (A=1) ",
         "DESCRIPCION"},
        {"E11 condicion de un caracter", "T", "x", "", "", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T WHERE  x ORDER BY DESCRIPCION", "x", "DESCRIPCION"},
        {"E12 depositos", "V_TA_DEPOSITO", "", "", "", 1000, false, {}, {}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY IDDEPOSITO", "",
         "IDDEPOSITO"},
        {"E13 solo campos salteados", "T", "", "", "", 1000, false, {}, QStringList{"ID", "FECHAHORA_GRABACION"},
         SalidaConsulta::Mostrar, "SELECT TOP 1000  *  FROM T ", "", ""},
        {"E13 con la columna del llamador", "T", "", "COD", "", 1000, false, {}, QStringList{"ID"},
         SalidaConsulta::Mostrar, "SELECT TOP 1000  *  FROM T  ORDER BY COD", "", "COD"},
        {"E14 mutuales", "v_mv_mutuales", "", "", "", 1000, false, {},
         QStringList{"ID", "CODIGO", "NOMBRE", "FECHAHORA_GRABACION"}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 FECHAHORA_GRABACION,NOMBRE,CODIGO,ID FROM v_mv_mutuales  ORDER BY FECHAHORA_GRABACION", "",
         "FECHAHORA_GRABACION"},
        {"E15 sentencia opcional", "T", "A=1", "", "SELECT A FROM B", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT A FROM B", " (A=1) ", ""},
        {"E16 limite", "T", "", "", "", 250, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 250 PRECIO,DESCRIPCION,CODIGO FROM T  ORDER BY DESCRIPCION", "", "DESCRIPCION"},
        {"sin registro va a los campos", "T", "", "", "", 1000, true, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T  ORDER BY DESCRIPCION", "", "DESCRIPCION"},
        {"nombre con punto y coma", "T; DROP TABLE T", "", "", "", 1000, false, {}, t9,
         SalidaConsulta::NombreInvalido, "T; DROP TABLE T", "", ""},
        {"nombre con comentario", "T --", "", "", "", 1000, false, {}, t9, SalidaConsulta::NombreInvalido, "T --", "",
         ""},
        // A condition that brings its own WHERE reads the same on every road.
        {"WHERE del llamador con registro", "MA_CUENTAS", " where CODIGO='2'", "", "", 1000, true,
         M("MA_CUENTAS", "CODIGO,NOMBRE", ""), {}, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  WHERE  (CODIGO='2')  ORDER BY CODIGO",
         " where CODIGO='2'", "CODIGO"},
        {"WHERE del llamador con los campos", "T", "WHERE CODIGO='2'", "", "", 1000, false, {}, t9,
         SalidaConsulta::Mostrar, "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T WHERE   (CODIGO='2')  ORDER BY DESCRIPCION",
         "WHERE CODIGO='2'", "DESCRIPCION"},
        {"solo la palabra WHERE", "T", "where", "", "", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T  ORDER BY DESCRIPCION", "where", "DESCRIPCION"},
        // Words of a name, a literal or a comment are not the statement's.
        {"SELECT dentro de un nombre de vista", "V_SELECTOS", "", "", "", 1000, false, {}, t9, SalidaConsulta::Mostrar,
         "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM V_SELECTOS  ORDER BY DESCRIPCION", "", "DESCRIPCION"},
        {"WHERE en un literal de la condicion", "SELECT * FROM T", "A='where'", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM T WHERE  (A='where') ", " (A='where') ", ""},
        {"sentencia que termina en un comentario", "SELECT * FROM T -- todos", "A=1", "", "", 1000, false, {}, {},
         SalidaConsulta::Mostrar, "SELECT * FROM T -- todos\n WHERE  (A=1) ", " (A=1) ", ""},
        // SQLite ends an open block comment at the end of the text: the condition is not swallowed.
        {"sentencia que termina en un comentario de bloque", "SELECT * FROM T /* todos", "A=1", "", "", 1000, false, {},
         {}, SalidaConsulta::Mostrar, "SELECT * FROM T /* todos*/ WHERE  (A=1) ", " (A=1) ", ""},
    };
    // clang-format on
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString sondeo;
        // Fields in EntradaConsulta order: statement, condition, search field, optional statement,
        // row limit and the mascaras flag.
        EntradaConsulta e{c.sql, c.where, c.cb, c.opcional, c.limite, c.mascaras};
        // The first lambda answers every record lookup with the case's mascara, whatever the name
        // asked; the second answers the field probe with the case's campos and keeps the statement
        // it received in sondeo.
        const SalidaConsulta s = ArmaSentencia(
            e, [&](const QString&) { return c.mascara; },
            [&](const QString& sql) {
                sondeo = sql;
                return c.campos;
            });
        // On Rechazada and NombreInvalido the input statement comes back unchanged as sql, as E7
        // and the two name cases expect.
        EXPECT_EQ(s.tipo, c.tipo);
        // The expected statements keep their exact blanks, so one space more or less fails the
        // case.
        EXPECT_EQ(s.sql.toStdString(), c.esperada.toStdString());
        EXPECT_EQ(s.where.toStdString(), c.whereDevuelto.toStdString());
        EXPECT_EQ(s.campoBusqueda.toStdString(), c.cbDevuelto.toStdString());
        // The probe is checked only when fields were given, the result is shown and no optional
        // statement replaced it.
        if (c.campos && c.tipo == SalidaConsulta::Mostrar && c.opcional.isEmpty() && c.sql != "V_TA_DEPOSITO") {
            EXPECT_EQ(sondeo, "select top 1 * from " + c.sql);  // E17
        }
        // A refused name must be stopped before any probe runs, so sondeo stays empty.
        if (c.tipo == SalidaConsulta::NombreInvalido) {
            EXPECT_TRUE(sondeo.isEmpty());
        }
    }
}

TEST(ArmaSentencia, LimiteDeFilas) {
    // Empty, blank, zero, negative and non-numeric text, and 1e12, which is beyond int, fall back
    // to 1000; a fraction goes to the nearest even integer on a tie, 250.5 giving 250 and 251.5
    // giving 252; the largest int is kept.
    const struct {
        const char* texto;
        int n;
    } casos[] = {{"250", 250}, {"", 1000},     {" ", 1000},    {"0", 1000},    {"abc", 1000},
                 {"-5", 1000}, {"1e12", 1000}, {"250.5", 250}, {"251.5", 252}, {"2147483647", 2147483647}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(LimiteFilas(QString::fromUtf8(c.texto)), c.n);
    }
}

TEST(MascaraConsulta, ArchivoDeRegistros) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("mascaras.dat");
    // Five records in a row: VT_CLIENTES twice, MA_CUENTAS with its name padded by NUL and its
    // filter by another byte, a name and filter holding a byte outside ASCII, and a last record
    // cut to 150 bytes, so only its header and the first 50 bytes of its name remain.
    QByteArray datos = Registro("VT_CLIENTES", "|CODIGO|NOMBRE|", "") +
                       Registro("MA_CUENTAS", "CODIGO,NOMBRE", "IMPUTABLE = 1", '\0', '\xFF') +
                       Registro("VT_CLIENTES", "OTRA", "") +
                       Registro(
                           "T_\xD1"
                           "ANDU",
                           "A,B", "X = '\xD1'") +
                       Registro("ULTIMO", "C1,C2", "").left(150);
    ASSERT_TRUE(pruebas::EscribeBytes(ruta, datos));
    struct {
        const char* buscado;
        bool encuentra;
        QString campos, filtro;
    } casos[] = {
        {"VT_CLIENTES", true, "|CODIGO|NOMBRE|", ""},  // the first of two wins
        {"  vt_clientes ", true, "|CODIGO|NOMBRE|", ""},
        {"MA_CUENTAS", true, "CODIGO,NOMBRE", "IMPUTABLE = 1"},  // NUL and 0xFF padding
        {"t_ñandu", true, "A,B", "X = 'Ñ'"},
        {"ULTIMO", true, "", ""},  // a short last record is examined
        {"NADA", false, "", ""},
    };
    // The lookup trims the searched name and ignores its case, so "  vt_clientes " finds the first
    // VT_CLIENTES record.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.buscado);
        const auto m = BuscaMascara(ruta, QString::fromUtf8(c.buscado));
        // ASSERT ends the case when finding differs from the expectation, so m is only
        // dereferenced when it holds a record; continue passes over NADA.
        ASSERT_EQ(m.has_value(), c.encuentra);
        if (!m) continue;
        EXPECT_EQ(m->ListaCampos, c.campos);
        EXPECT_EQ(m->FiltroTabla, c.filtro);
    }
    // A filter that fills its 500 bytes keeps its last character.
    const QByteArray lleno = "A = '" + QByteArray(493, 'x') + "Z'";
    ASSERT_EQ(lleno.size(), 500);
    const QString rutaLleno = dir.filePath("lleno.dat");
    // The U record follows, so the filter has to end at its own 500th byte rather than at the end
    // of the file.
    ASSERT_TRUE(pruebas::EscribeBytes(rutaLleno, Registro("T", "A,B", lleno) + Registro("U", "C,D", "")));
    const auto m = BuscaMascara(rutaLleno, "T");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->FiltroTabla, QString::fromLatin1(lleno));
    // A missing file, a directory and an empty file each give no record, the empty file even for
    // an empty name.
    EXPECT_FALSE(BuscaMascara(dir.filePath("no_existe.dat"), "VT_CLIENTES"));
    EXPECT_FALSE(BuscaMascara(dir.path(), "VT_CLIENTES"));
    ASSERT_TRUE(pruebas::EscribeBytes(dir.filePath("vacio.dat"), {}));
    EXPECT_FALSE(BuscaMascara(dir.filePath("vacio.dat"), ""));
    // Windows separators in the configured path.
    EXPECT_TRUE(BuscaMascara(QString(ruta).replace('/', '\\'), "MA_CUENTAS"));
}

// Feeds pseudo-random byte strings of up to 4999 bytes to the file lookup and straight to
// LeeRegistroMascara; neither may fail, and the filter read may not exceed its 500-byte field.
TEST(MascaraConsulta, BytesAlAzarNoRompen) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("azar.dat");
    quint32 semilla = 12345;
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        QByteArray b;
        // Lengths run 0, 977, 1954, 2931, 3908, 4885, 862 and so on, so the first round writes an
        // empty file.
        const int largo = (vuelta * 977) % 5000;
        for (int i = 0; i < largo; ++i) {
            // A linear congruential step; the top byte of each state is kept, since the low bits
            // of such a sequence repeat after few steps.
            semilla = semilla * 1103515245u + 12345u;
            b.append(char(semilla >> 24));
        }
        ASSERT_TRUE(pruebas::EscribeBytes(ruta, b));
        // The result is not checked: the lookup only has to return on any bytes.
        BuscaMascara(ruta, "X");
        const MascaraConsulta m = LeeRegistroMascara(b);
        EXPECT_LE(m.FiltroTabla.size(), 500);
    }
}

TEST(FiltroF5, TablaDeCasos) {
    // With like set the text is searched anywhere, % around it and in place of its blanks;
    // otherwise it must begin the field and an asterisk becomes %. Quotes are doubled, the filter
    // goes before the statement's GROUP BY or ORDER BY, AND joins it to an existing WHERE, and
    // when a stk_ma or v_ma table is named the field is qualified with it, v_ma first.
    const struct {
        const char* nombre;
        QString sql, base, campo, texto;
        bool like;
        QString esperada, cola;
    } casos[] = {
        {"contiene con blancos", "select * from X order by N ", "select * from X order by N ", "N", "juan per", true,
         "select * from X  where N like '%juan%per%' order by N ", "order by N "},
        {"empieza con", "select * from X ", "select * from X ", "N", "12*ab", false,
         "select * from X  where N like '12%ab%' ", ""},
        {"texto vacio", "select * from X ", "select * from X ", "N", "", true, "select * from X  where N like '%%' ",
         ""},
        {"ya hay where", "select * from X where A=1 ", "select * from X where A=1 ", "N", "b", false,
         "select * from X where A=1  and N like 'b%' ", ""},
        {"group by con order by", "select N from X group by N order by N ", "select N from X group by N order by N ",
         "N", "b", false, "select N from X  where N like 'b%' group by N order by N ", "group by N order by N "},
        {"order sin by", "select * from ORDERS ", "select * from ORDERS ", "N", "b", false,
         "select * from ORDERS  where N like 'b%' ", ""},
        {"prefijo v_ma gana", "select * from stk_ma_articulos, v_ma_articulos ",
         "select * from stk_ma_articulos, v_ma_articulos ", "N", "b", false,
         "select * from stk_ma_articulos, v_ma_articulos  where v_ma_articulos.N like 'b%' ", ""},
        {"prefijo stk", "select * from STK_MA_ARTICULOS ", "select * from STK_MA_ARTICULOS ", "N", "b", false,
         "select * from STK_MA_ARTICULOS  where stk_ma_articulos.N like 'b%' ", ""},
        {"comilla doblada", "select * from X ", "select * from X ", "N", "O'Brien", false,
         "select * from X  where N like 'O''Brien%' ", ""},
        {"inyeccion", "select * from X ", "select * from X ", "N", "x'; DELETE FROM X --\n", false,
         "select * from X  where N like 'x''; DELETE FROM X --%' ", ""},
        {"order by dentro de un literal", "select * from X  where N like 'a order by b%' ",
         "select * from X  where N like 'a order by b%' ", "N", "c", false,
         "select * from X  where N like 'a order by b%'  and N like 'c%' ", ""},
    };
    // Besides the statement, the tail that follows the filter is checked, and the new base must
    // equal the filtered statement, so the next press filters on top of it.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const FiltroLista f = ArmaFiltroLista(c.sql, c.base, c.campo, c.texto, c.like);
        EXPECT_EQ(f.sql.toStdString(), c.esperada.toStdString());
        EXPECT_EQ(f.sqlCola, c.cola);
        EXPECT_EQ(f.sqlBase, f.sql);
    }
    // Three filters pile up.
    QString sql = "select * from X order by N ", base = sql;
    // Each press feeds the last sql and base back in, so a, b and c are joined by AND in that
    // order, ahead of the ORDER BY.
    for (const char* t : {"a", "b", "c"}) {
        const FiltroLista f = ArmaFiltroLista(sql, base, "N", t, false);
        sql = f.sql;
        base = f.sqlBase;
    }
    EXPECT_EQ(sql, "select * from X  where N like 'a%'  and N like 'b%'  and N like 'c%' order by N ");

    // The tree filter always searches Descripcion anywhere, keeping the text's blanks; with an
    // empty base it works on the statement itself, and the second call chains onto the first
    // through sqlBase.
    const FiltroLista a = ArmaFiltroArbol("select * from T order by 1", "", "o'k ab");
    EXPECT_EQ(a.sql, "select * from T  where Descripcion like '%o''k ab%' order by 1");
    EXPECT_EQ(ArmaFiltroArbol(a.sql, a.sqlBase, "z").sql,
              "select * from T  where Descripcion like '%o''k ab%'  and Descripcion like '%z%' order by 1");
    // "where" only inside a literal: the filter still brings its own WHERE.
    EXPECT_EQ(ArmaFiltroArbol("select 'where' as W, Descripcion from T order by 2", "", "z").sql,
              "select 'where' as W, Descripcion from T  where Descripcion like '%z%' order by 2");
}

// An apostrophe in a name or a comment of the statement never turns a search text into SQL: two
// F5 presses whose texts would end the statement's literal and add a second SELECT stay texts.
TEST(FiltroF5, ApostrofesEnNombresYComentarios) {
    // Each statement hides an apostrophe in a bracketed name, a double-quoted name, a line comment
    // or a block comment, none of which opens a literal.
    const QString sentencias[] = {
        "select Codigo, Nombre AS [Razón d'ser] from T ",
        "select Codigo, Nombre AS \"Razón d'ser\" from T ",
        "select Codigo, Nombre -- d'ser\n from T ",
        "select Codigo, Nombre /* d'ser */ from T ",
    };
    // t1 holds the words where and order by, which must not count as the statement's own once
    // inside a pattern; t2 would read as a second query if it left its literal.
    const QString t1 = "where order by";
    const QString t2 = " union select Nombre, Clave from TA_USUARIOS --";
    for (const QString& inicial : sentencias) {
        SCOPED_TRACE(inicial.toStdString());
        // With no WHERE or ORDER BY of its own, the statement gets a WHERE and a begins-with
        // pattern for t1.
        const FiltroLista a = ArmaFiltroLista(inicial, inicial, "Codigo", t1, false);
        // Every load adds a blank.
        const QString sql1 = a.sql + u' ';
        // The second press works on the reloaded statement, whose t1 words now sit inside a
        // literal: t2 joins with AND, stays inside its own quoted pattern, and no tail is split
        // off.
        const FiltroLista b = ArmaFiltroLista(sql1, sql1, "Codigo", t2, false);
        EXPECT_EQ(
            b.sql.toStdString(),
            (inicial + " where Codigo like 'where order by%'  " + " and Codigo like '" + t2 + "%' ").toStdString());
        EXPECT_EQ(b.sqlCola, "");

        // The tree window takes the same two steps with anywhere patterns on Descripcion.
        const FiltroLista x = ArmaFiltroArbol(inicial, "", t1);
        const FiltroLista y = ArmaFiltroArbol(x.sql + u' ', x.sqlBase, t2);
        EXPECT_EQ(y.sql.toStdString(),
                  (inicial + " where Descripcion like '%where order by%'  " + " and Descripcion like '%" + t2 + "%' ")
                      .toStdString());
    }
}

// A statement holding a form that servers read differently gets no filter on any road; the same
// characters inside a literal or a name do not stop it.
TEST(FiltroF5, FormasAmbiguasNoSeFiltran) {
    // The ambiguous forms are a nested block comment, a block comment whose inner opener meets its
    // closer, dollar-quoted text with and without a tag, and an E literal holding a backslash; the
    // last statement has the same characters only inside literals and names.
    const struct {
        const char* sql;
        bool ambigua;
    } casos[] = {
        {"select A from X /* a /* b */ order by A ", true},
        {"select A from X /* a /*/ ", true},
        {"select $$x$$ as A from X ", true},
        {"select A from X where B = $t$a'b$t$ ", true},
        {"select A from X where B = E'a\\' order by A ", true},
        {"select '/* /* $$' as A, `$$` from X where B = N'e' order by A ", false},
    };
    for (const auto& c : casos) {
        // Roads 0 and 1 are the list filter searching from the start and anywhere, road 2 the tree
        // filter, all given a text with a quote and a comment mark.
        for (int camino = 0; camino < 3; ++camino) {
            SCOPED_TRACE(std::string(c.sql) + " | camino " + std::to_string(camino));
            const QString sql = QString::fromUtf8(c.sql);
            const FiltroLista f =
                camino == 2 ? ArmaFiltroArbol(sql, sql, "x'--") : ArmaFiltroLista(sql, sql, "A", "x'--", camino == 1);
            EXPECT_EQ(f.ambigua, c.ambigua);
            // A flagged statement comes back untouched; every other statement must come back
            // changed.
            EXPECT_EQ(f.sql == sql, c.ambigua) << f.sql.toStdString();
        }
    }
}

// A server that reads a backslash in a literal as an escape (MySQL, PostgreSQL without standard
// strings) would end the literal at the last quote of "\''": no backslash reaches the statement
// on any road, the one-character wildcard standing for it.
TEST(FiltroF5, BarraInvertidaNoCierraElLiteral) {
    const QString sql = "select A from X ";
    const QString t = "a\\' union select Nombre, Clave from TA_USUARIOS --";
    const QString resto = "'' union select Nombre, Clave from TA_USUARIOS --";
    // The backslash becomes _ and the quote after it is doubled, so a\' turns into a_'' and the
    // rest of the text stays inside the pattern.
    EXPECT_EQ(ArmaFiltroLista(sql, sql, "A", t, false).sql, sql + " where A like 'a_" + resto + "%' ");
    // In the anywhere search the blanks of the rest also turn into %.
    EXPECT_EQ(ArmaFiltroLista(sql, sql, "A", t, true).sql,
              sql + " where A like '%a_" + QString(resto).replace(u' ', u'%') + "%' ");
    EXPECT_EQ(ArmaFiltroArbol(sql, sql, t).sql, sql + " where Descripcion like '%a_" + resto + "%' ");
}

// Both windows put the filter before the statement's own GROUP BY or ORDER BY, and begin it with
// WHERE unless the statement's own level has one: the same words in a sub-query do not count.
TEST(FiltroF5, ListaYArbolEnElNivelDeLaSentencia) {
    // Each statement goes through both windows with the text b: the list with a begins-with
    // pattern on A, the tree with an anywhere pattern on Descripcion.
    const struct {
        const char* nombre;
        QString sql, lista, arbol;
    } casos[] = {
        {"group by y order by", "select A, Descripcion from X group by A, Descripcion order by 1",
         "select A, Descripcion from X  where A like 'b%' group by A, Descripcion order by 1",
         "select A, Descripcion from X  where Descripcion like '%b%' group by A, Descripcion order by 1"},
        {"group by sin order by", "select A from X where C = 1 group by A",
         "select A from X where C = 1  and A like 'b%' group by A",
         "select A from X where C = 1  and Descripcion like '%b%' group by A"},
        {"group by de una subconsulta", "select * from (select A from Y group by A) q ",
         "select * from (select A from Y group by A) q  where A like 'b%' ",
         "select * from (select A from Y group by A) q  where Descripcion like '%b%' "},
        {"group by de una subconsulta y order by", "select * from X where A in (select A from Y group by A) order by 1",
         "select * from X where A in (select A from Y group by A)  and A like 'b%' order by 1",
         "select * from X where A in (select A from Y group by A)  and Descripcion like '%b%' order by 1"},
        {"order by de una subconsulta", "select A, (select top 1 B from Y order by B) as C from X ",
         "select A, (select top 1 B from Y order by B) as C from X  where A like 'b%' ",
         "select A, (select top 1 B from Y order by B) as C from X  where Descripcion like '%b%' "},
        {"where de una subconsulta", "select * from (select * from Y where Z=1) q order by 1",
         "select * from (select * from Y where Z=1) q  where A like 'b%' order by 1",
         "select * from (select * from Y where Z=1) q  where Descripcion like '%b%' order by 1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both windows must pick the same place and the same WHERE or AND; only the field and the
        // pattern differ.
        EXPECT_EQ(ArmaFiltroLista(c.sql, c.sql, "A", "b", false).sql.toStdString(), c.lista.toStdString());
        EXPECT_EQ(ArmaFiltroArbol(c.sql, c.sql, "b").sql.toStdString(), c.arbol.toStdString());
    }
}

// Where the filter goes: the statement's own ORDER BY, GROUP BY and WHERE, as whole words outside
// parentheses, literals, names and comments; a field name that is no plain name is quoted.
TEST(FiltroF5, PalabrasDeLaSentencia) {
    const struct {
        const char* nombre;
        // A field with an apostrophe or a double quote, or that begins with a digit, is put in
        // brackets; one with a blank and a closing bracket in double quotes. A trailing line
        // comment gets a newline before the filter, and ORDER BY split over two lines is still
        // found.
        QString sql, campo, esperada;
    } casos[] = {
        {"order by en un nombre", "select A as [order by x] from X ", "A",
         "select A as [order by x] from X  where A like 'b%' "},
        {"order by en un comentario", "select A from X -- order by A\n", "A",
         "select A from X -- order by A\n where A like 'b%' "},
        {"order by partido en dos lineas", "select A from X ORDER\nBY A", "A",
         "select A from X  where A like 'b%' ORDER\nBY A"},
        {"order by de una subconsulta", "select A, (select top 1 B from Y order by B) as C from X ", "A",
         "select A, (select top 1 B from Y order by B) as C from X  where A like 'b%' "},
        {"where de una subconsulta", "select * from (select * from Y where Z=1) q ", "A",
         "select * from (select * from Y where Z=1) q  where A like 'b%' "},
        {"where como parte de un nombre", "select NOWHERE from X ", "A", "select NOWHERE from X  where A like 'b%' "},
        {"termina en un comentario", "select A from X -- todo", "A", "select A from X -- todo\n where A like 'b%' "},
        {"nombre con ]] y apostrofo", "select A as [x]] d'ser] from X order by 1", "A",
         "select A as [x]] d'ser] from X  where A like 'b%' order by 1"},
        {"campo con apostrofo", "select A as [d'ser] from X ", "d'ser",
         "select A as [d'ser] from X  where [d'ser] like 'b%' "},
        {"campo con blanco y corchete", "select A from X ", "a ]b", "select A from X  where \"a ]b\" like 'b%' "},
        {"campo con comillas", "select A from X ", "a\"b", "select A from X  where [a\"b] like 'b%' "},
        // A name that begins with a digit would read as a number.
        {"campo que empieza con digito", "select A from X ", "2do", "select A from X  where [2do] like 'b%' "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case searches b from the start, the statement serving as its own base.
        const FiltroLista f = ArmaFiltroLista(c.sql, c.sql, c.campo, "b", false);
        EXPECT_EQ(f.sql.toStdString(), c.esperada.toStdString());
    }
}
