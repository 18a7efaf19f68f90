// The tree lookup window over SQLite: levels, search, check marks, F5 and the values returned.
#include "lookup/lib_frmcons3tree.h"
#include "tests/lookup/base_prueba.h"
#include "tests/support/textos_caben.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "platform/mensajes.h"

using consultas::ModeloArbol;
using pruebas::MensajesGrabados;

namespace {

// Insertion order matters here: MA_CUENTAS puts '101' before '10' and '1011' after '2', so the
// tests can tell prefix nesting from row order. CADENA is one chain eight levels deep, and '3'
// carries an apostrophe for the F5 filters.
const char* kEsquema = R"(
CREATE TABLE MA_CUENTAS (CODIGO VARCHAR(20), DESCRIPCION VARCHAR(40));
INSERT INTO MA_CUENTAS VALUES ('1', 'Activo'), ('101', 'Caja'), ('10', 'Disponible'), ('2', 'Pasivo'),
                              ('1011', 'Caja chica'), ('3', 'O''Neill');
CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(20), DESCRIPCION VARCHAR(40));
INSERT INTO TA_CCOSTO VALUES ('1', 'Centro uno');
CREATE TABLE MA_POSICIONES (IDPOSICION VARCHAR(20), DESCRIPCION VARCHAR(40));
INSERT INTO MA_POSICIONES VALUES ('1', 'Pos');
CREATE TABLE V_TA_FAMILIAS (IdFamilia VARCHAR(10), Descripcion VARCHAR(40));
INSERT INTO V_TA_FAMILIAS VALUES ('1', 'Ferreteria'), ('11', 'Tornillos'), ('111', 'Tornillos finos'), ('2', 'Pintura');
CREATE TABLE CADENA (CODIGO VARCHAR(20), DESCRIPCION VARCHAR(40));
INSERT INTO CADENA VALUES ('1','n1'),('12','n2'),('123','n3'),('1234','n4'),('12345','n5'),('123456','n6'),
                          ('1234567','n7'),('12345678','n8');
)";

class ArbolConsulta : public pruebas::BaseConsultas {
protected:
    void SetUp() override { AbreBase(kEsquema); }
    // The statement, the returned field and the check-box flag must be set before load(), which
    // reads the rows and builds the tree. The window comes back unshown, so tests drive it
    // directly.
    std::unique_ptr<Lib_FrmCons3Tree> Abre(const QString& sql, const QString& campo = "CODIGO", bool casillas = false) {
        auto w = std::make_unique<Lib_FrmCons3Tree>();
        w->SQL = sql;
        w->CampoDevuelto = campo;
        w->CheckBoxes = casillas;
        w->load();
        return w;
    }
    // "key<parent key" for every node after the root, in insertion order.
    static QStringList Forma(Lib_FrmCons3Tree& w) {
        QStringList r;
        // Node 0 is the root and is skipped. Every key carries the root's "A" prefix, so "A101<A1"
        // reads as code 101 under code 1.
        for (int n = 1; n < w.Modelo().Cantidad(); ++n)
            r << w.Modelo().Clave(n) + "<" + w.Modelo().Clave(w.Modelo().Padre(n));
        return r;
    }
};

}  // namespace

TEST_F(ArbolConsulta, NivelesPorPrefijo) {
    auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS");
    // Each parent is the longest earlier key that prefixes the code: 101 sits under 1, and 10 also
    // sits under 1 because A101 is no prefix of A10. 1011 goes under 101, while 2 and 3 go under
    // the root.
    EXPECT_EQ(Forma(*w), (QStringList{"A1<A", "A101<A1", "A10<A1", "A2<A", "A1011<A101", "A3<A"}));
    // Node 2 is the second row read, shown as the code, " - " and the description.
    EXPECT_EQ(w->Modelo().Texto(2), "101 - Caja");
    // Loading leaves the root selected.
    EXPECT_EQ(w->NodoSeleccionado(), 0);
    // A repeated key shows the builder's box; "go on" skips the row.
    ModeloArbol m;
    m.Agrega("A", "Ax", "x");
    // Agrega throws ErrorApp for AX, which differs from the existing Ax only in case, and for a
    // first argument Azz that no earlier call added.
    EXPECT_THROW(m.Agrega("A", "AX", "X"), plataforma::ErrorApp);
    EXPECT_THROW(m.Agrega("Azz", "Ay", "y"), plataforma::ErrorApp);
    // Prefix matching ignores case, so AXY finds Ax.
    EXPECT_EQ(m.ClavePadrePorPrefijo("AXY"), "Ax");
    // A second '2' row makes the key A2 repeat.
    pruebas::EjecutaSqlite(ruta, "INSERT INTO MA_CUENTAS VALUES ('2', 'Otra vez');");
    // Every box in this scope is answered vbIgnore, the "go on" answer.
    MensajesGrabados cajas(plataforma::vbIgnore);
    auto d = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS");
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_TRUE(cajas.lista()[0].titulo.contains("ArmarTreeVAutomatico"));
    // The count is the root plus the six first rows: the repeated '2' is dropped although seven
    // rows are read.
    EXPECT_EQ(d->Modelo().Cantidad(), 7);
    // No rows: the root alone.
    auto v = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS where 1 = 0");
    // A statement with no rows still yields the root node.
    EXPECT_EQ(v->Modelo().Cantidad(), 1);
    // The comparison is character for character, spacing and brackets included, so any
    // reformatting of the built statement fails here.
    EXPECT_EQ(Lib_FrmCons3Tree::SentenciaFamilias(),
              "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "
              "@Admin_v_ta_familias a   Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
              "Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b ORDER "
              "BY IdFamilia");
}

TEST_F(ArbolConsulta, UnErrorAlLeerLasFilasSeMuestraYSeRespeta) {
    // The common log goes to the test's temporary folder, so each case can clear it and then read
    // it.
    const pruebas::LogComunEn log(dir.path());
    // Fails at the fourth row, code 2.
    const QString sql =
        "select CODIGO, CASE WHEN CODIGO = '2' THEN abs(-9223372036854775807 - 1) ELSE DESCRIPCION END from MA_CUENTAS";
    // SQLite's abs raises an integer-overflow error on the smallest 64-bit integer, so only the
    // row with code '2' fails, and rows 1, 101 and 10 are read before it.
    const struct {
        const char* nombre;
        QList<int> respuestas;
        QStringList forma;
    } casos[] = {
        {"ignorar: las filas leidas", {plataforma::vbIgnore}, {"A1<A", "A101<A1", "A10<A1"}},
        {"abortar: la raiz sola", {plataforma::vbAbort}, {}},
        {"reintentar e ignorar", {plataforma::vbRetry, plataforma::vbIgnore}, {"A1<A", "A101<A1", "A10<A1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removing the log first makes the final check prove that this case wrote to it.
        QFile::remove(log.ruta());
        // Boxes beyond the queued answers get vbAbort. One box is expected per queued answer, so
        // Retry is followed by a second box for the same failure, which Ignore ends.
        MensajesGrabados cajas(plataforma::vbAbort);
        for (int r : c.respuestas) cajas.Responde({r});
        auto w = Abre(sql);
        // Ignore keeps the tree built from the rows read before the failure; Abort leaves only the
        // root.
        EXPECT_EQ(Forma(*w), c.forma);
        EXPECT_EQ(w->NodoSeleccionado(), 0);
        ASSERT_EQ(cajas.lista().size(), c.respuestas.size());
        for (const pruebas::Mensaje& m : cajas.lista())
            EXPECT_TRUE(m.titulo.contains("ArmarTreeVAutomatico")) << m.titulo.toStdString();
        EXPECT_TRUE(
            QString::fromUtf8(pruebas::LeeBytes(log.ruta())).contains("Rutina: - ArmarTreeVAutomatico Mensaje"));
    }
}

TEST_F(ArbolConsulta, BusquedaIncremental) {
    auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS");
    const struct {
        const char* texto;
        int nodo;
    } casos[] = {{"10", 2}, {"", 0}, {"disp", 3}, {"zzz", 3}, {"Con", 0}, {"caja ch", 5}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Editing the search text moves the selection with no key press.
        w->CajaBusqueda()->setEditText(c.texto);
        EXPECT_EQ(w->NodoSeleccionado(), c.nodo);
    }
}

TEST_F(ArbolConsulta, MarcasATodaProfundidad) {
    // CADENA gives the root plus eight nested nodes, each code being the previous one plus a
    // digit.
    auto w = Abre("select CODIGO, DESCRIPCION from CADENA", "CODIGO", true);
    ASSERT_EQ(w->Modelo().Cantidad(), 9);
    // Checking node 1 spreads to every descendant, seven levels down, but not up to the root.
    w->Modelo().setData(w->Modelo().IndiceDe(1), Qt::Checked, Qt::CheckStateRole);
    for (int n = 1; n < 9; ++n) EXPECT_TRUE(w->Modelo().Marcada(n)) << n;
    EXPECT_FALSE(w->Modelo().Marcada(0));
    // Unchecking node 3 (123) clears it and its five descendants, leaving 1 and 12 checked.
    w->Modelo().setData(w->Modelo().IndiceDe(3), Qt::Unchecked, Qt::CheckStateRole);
    // Accepting with check boxes fills Valores with the checked codes in node order and hides the
    // window.
    w->CmdAceptar_Click();
    ASSERT_TRUE(w->Valores);
    EXPECT_EQ(*w->Valores, (QStringList{"1", "12"}));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ArbolConsulta, ValoresDevueltos) {
    // Only TA_CCOSTO code '1' and MA_POSICIONES IDPOSICION '1' exist. Node 4 (code 2) therefore
    // has no position and yields "", code 10 exists only in MA_CUENTAS, and a field none of these
    // tables has yields an invalid QVariant rather than "".
    const struct {
        const char* nombre;
        QString campo;
        int nodo;  // in MA_CUENTAS order: 1 "1", 3 "10", 4 "2"
        QVariant valor;
    } casos[] = {
        {"centro de costo primero", "CODIGO", 1, QString("1")},
        {"cae en cuentas", "CODIGO", 3, QString("10")},
        {"la raiz", "CODIGO", 0, QString("")},
        {"posicion que no esta", "IDPOSICION", 4, QString("")},
        {"posicion", "IDPOSICION", 1, QString("1")},
        {"otro campo", "OTRO", 1, QVariant()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS", c.campo);
        // SeleccionaNodo stands in for clicking a node before Aceptar.
        w->SeleccionaNodo(c.nodo);
        w->CmdAceptar_Click();
        EXPECT_EQ(w->ValorDevuelto, c.valor);
    }
    // Check boxes: positions add only what they find; the root adds "" for codes.
    auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS", "IDPOSICION", true);
    // Marking the root marks every node, yet only code 1 has a position, so a single value comes
    // back.
    w->Modelo().PoneMarca(0, true);
    w->CmdAceptar_Click();
    EXPECT_EQ(*w->Valores, QStringList{"1"});
    auto c = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS", "CODIGO", true);
    // Marking node 4, then unmarking and re-marking the root, ends with all seven nodes marked,
    // and the root contributes "" first.
    c->Modelo().PoneMarca(4, true);
    c->Modelo().PoneMarca(0, false);
    c->Modelo().PoneMarca(0, true);
    c->CmdAceptar_Click();
    EXPECT_EQ(c->Valores->size(), 7);
    EXPECT_EQ(c->Valores->first(), "");
    // Cancelar.
    auto x = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS");
    x->show();
    // Escape on the tree cancels: ValorDevuelto becomes "", Valores stays null and the window
    // hides.
    QTest::keyClick(x->Arbol(), Qt::Key_Escape);
    EXPECT_EQ(x->ValorDevuelto, QVariant(QString("")));
    EXPECT_FALSE(x->Valores);
    EXPECT_FALSE(x->isVisible());
}

TEST_F(ArbolConsulta, FiltroF5) {
    auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS order by CODIGO");
    // Any box would be answered 2 here, but the checks below require that none is shown.
    MensajesGrabados cajas(2);
    w->CajaBusqueda()->setEditText("caja");
    // F5 puts a LIKE condition on Descripcion ahead of the statement's ORDER BY, reloads the tree
    // and keeps the new statement in SQL.
    QTest::keyClick(w->CajaBusqueda(), Qt::Key_F5);
    EXPECT_EQ(w->SQL, "select CODIGO, DESCRIPCION from MA_CUENTAS  where Descripcion like '%caja%' order by CODIGO");
    // With 1 filtered out, 101 has no prefix parent left and hangs from the root.
    EXPECT_EQ(Forma(*w), (QStringList{"A101<A", "A1011<A101"}));
    w->CajaBusqueda()->setEditText("o'n");
    // Starting from the already filtered statement, no description holds both caja and o'n, so
    // only the root remains; the apostrophe does not break the statement.
    w->CmbSearch_KeyDown(0, Qt::Key_F5);
    EXPECT_EQ(w->Modelo().Cantidad(), 1);
    w->CajaBusqueda()->setEditText("x'; DELETE FROM MA_CUENTAS; --");
    // The text goes into the literal as data: no box appears, and the table still has its six
    // rows.
    w->CmbSearch_KeyDown(0, Qt::Key_F5);
    EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
    EXPECT_EQ(Columna("select count(*) from MA_CUENTAS"), QStringList{"6"});
    // Nueva Busqueda keeps the filters.
    w->CmdNueva_Click();
    // CmdNueva keeps the filtered statement, so the tree still shows only the root.
    EXPECT_EQ(w->Modelo().Cantidad(), 1);
    auto o = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS");
    o->CajaBusqueda()->setEditText("O'N");
    // Calling the key handler with F5 works like the key press. O'N finds O'Neill, so the
    // apostrophe is matched as a plain character and case is ignored.
    o->CmbSearch_KeyDown(0, Qt::Key_F5);
    EXPECT_EQ(Forma(*o), QStringList{"A3<A"});
    // Before the statement's GROUP BY, where it filters (after it, it would join the grouping).
    auto g = Abre(
        "select CODIGO, DESCRIPCION from MA_CUENTAS where CODIGO <> '2' group by CODIGO, DESCRIPCION "
        "order by CODIGO");
    g->CajaBusqueda()->setEditText("caja");
    g->CmbSearch_KeyDown(0, Qt::Key_F5);
    // The condition goes before GROUP BY, so both the exclusion of code 2 and the LIKE apply.
    EXPECT_EQ(Forma(*g), (QStringList{"A101<A", "A1011<A101"}));
    EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
}

// A statement that servers read differently is not filtered; the first F5 says so.
TEST_F(ArbolConsulta, SentenciaAmbiguaNoSeFiltra) {
    // The comment opens twice and closes once. SQL Server nests block comments and SQLite does
    // not, so where the comment ends depends on the server.
    auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS /* a /* b */ order by CODIGO");
    // The statement is kept to prove that F5 leaves it unchanged.
    const QString sql = w->SQL;
    MensajesGrabados cajas(plataforma::vbOK);
    // Two presses give one box: the notice is given once per window.
    for (int vez = 0; vez < 2; ++vez) {
        w->CajaBusqueda()->setEditText("*/ union select 1, 2 --");
        QTest::keyClick(w->CajaBusqueda(), Qt::Key_F5);
        EXPECT_EQ(w->SQL, sql);
        // Unfiltered, the tree still holds all six rows plus the root.
        EXPECT_EQ(w->Modelo().Cantidad(), 7);
    }
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_TRUE(cajas.lista()[0].texto.startsWith("Esta consulta no se puede filtrar"))
        << cajas.lista()[0].texto.toStdString();
}

TEST_F(ArbolConsulta, Familias) {
    // The family statement is SQL Server's own (dbo., Len, TOP 100 PERCENT): here it fails, after
    // replacing the window's statement, and the tree keeps its root.
    MensajesGrabados cajas(2);
    // Opening with this statement and field IDFAMILIA makes the window swap in the family
    // statement.
    auto w = Abre("select * from v_ta_familias", "IDFAMILIA");
    EXPECT_TRUE(
        w->SQL.startsWith("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "));
    // The family statement fails on SQLite, so only the root is left.
    EXPECT_EQ(w->Modelo().Cantidad(), 1);
    EXPECT_EQ(w->NodoSeleccionado(), 0);
    // Rows as that statement returns them: the parent column nests them.
    const QVector<QVector<QVariant>> filas = {{"1", "Ferreteria", ado::Nulo()}, {"11", "Tornillos", "1"},
                                              {"111", "Tornillos finos", "11"}, {"2", "Pintura", ado::Nulo()},
                                              {"B1", "Suelta", ado::Nulo()},    {"3", "Sin padre", "9"}};
    cajas.Responde({plataforma::vbIgnore});
    // AgregaFilas takes rows directly, and with true the third column is read as the parent key.
    w->AgregaFilas(filas, true);
    // 11 and 111 nest by the parent column, and a null parent, B1's included, puts the row under
    // the root. Row 3 names parent 9, which is absent, so a box is shown, answered Ignore, and the
    // row is dropped.
    EXPECT_EQ(Forma(*w), (QStringList{"A1<A", "A11<A1", "A111<A11", "A2<A", "AB1<A"}));
    EXPECT_TRUE(cajas.lista().last().titulo.contains("ArmarTreeVFamilias"));
}

TEST_F(ArbolConsulta, TextosCabenConCualquierLetra) {
    // Each of the four point sizes is tried with and without check boxes.
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(puntos);
        const pruebas::FuenteDeEscritorio fuente(puntos);
        for (const bool casillas : {false, true}) {
            SCOPED_TRACE(casillas);
            auto w = Abre("select CODIGO, DESCRIPCION from MA_CUENTAS", "CODIGO", casillas);
            // The texts that do not fit are joined with newlines, so a failure lists them all.
            EXPECT_EQ(pruebas::TextosQueNoCaben(*w).join(u'\n').toStdString(), "");
        }
    }
}
