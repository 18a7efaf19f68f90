// The list lookup window over a real SQLite table, on the offscreen platform.
#include "lookup/anchos_consulta.h"
#include "lookup/lib_frmcons3.h"
#include "platform/proceso.h"
#include "platform/mensajes.h"
#include "platform/reloj.h"
#include "tests/lookup/base_prueba.h"
#include "tests/support/textos_caben.h"

#include <QComboBox>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace consultas;
using pruebas::MensajesGrabados;

namespace {

// Test data chosen for the cases below: CLIENTES keeps CODIGO as text, so "10" sorts before "2",
// and has names that differ only in case plus one with a quote. VT_MA_ARTICULOS holds stock levels
// and a quoted quantity column. SALDOS mixes NULLs into numbers and dates. MOVIMIENTOS stores
// day-first text dates beside one ISO date. V_MV_FALTANTES starts empty and receives the F12
// shortage rows.
const char* kEsquema = R"(
CREATE TABLE CLIENTES (CODIGO VARCHAR(10), NOMBRE VARCHAR(40), CIUDAD VARCHAR(20));
INSERT INTO CLIENTES VALUES ('9', 'zeta', 'Salta'), ('10', 'Abd', 'Tandil'), ('2', 'ABC', 'Azul'),
                            ('3', 'O''Brien', 'Rosario'), ('4', 'x', 'Junin');
CREATE TABLE VT_MA_ARTICULOS (idarticulo VARCHAR(30), Descripcion VARCHAR(40), PUNTOPEDIDO INTEGER, Stock INTEGER,
                              "**Cantidad**" VARCHAR(10));
INSERT INTO VT_MA_ARTICULOS VALUES ('A1', 'Tuerca 1/2''', 0, 5, '2.00'), ('A2', 'Clavo', 10, 4, '0');
CREATE TABLE STK_MA_ARTICULOS (idarticulo VARCHAR(30), PRECIO1 MONEY, PRECIO2 MONEY);
CREATE TABLE SALDOS (CODIGO INTEGER, SALDO FLOAT, ALTA DATETIME, NOMBRE VARCHAR(20));
INSERT INTO SALDOS VALUES (1, 99631.6, '2024-03-05 10:00:00', 'uno'), (10, 9962.62, '2023-12-31', 'DIEZ'),
                          (100, 99570.32, NULL, 'cien'), (1000, NULL, '2024-01-15 08:30:00', 'Mil'),
                          (2, -5, '2024-03-05 09:00:00', 'dos');
CREATE TABLE MOVIMIENTOS (NUMERO INTEGER, FECHA DATETIME, DETALLE VARCHAR(20));
INSERT INTO MOVIMIENTOS VALUES (9, '05/03/2024', 'a'), (10, '28/02/2024', 'b'), (100, '01/12/2023', 'c'),
                               (2, '15/01/2024 08:30', 'd'), (1000, '2024-03-01', 'e');
CREATE TABLE V_MV_FALTANTES (FechaHora VARCHAR(30), IdArticulo VARCHAR(30), Descripcion VARCHAR(60), Usuario VARCHAR(20));
)";

// SetUp builds a fresh database from kEsquema for each test. dir is used as the folder for width
// files, and ruta is the database path handed to EjecutaSqlite.
class VentanaConsulta : public pruebas::BaseConsultas {
protected:
    void SetUp() override { AbreBase(kEsquema); }
    // The widths folder and SQL must be set before load, because load reads the statement and
    // fills the model at once.
    std::unique_ptr<Lib_FrmCons3> Abre(const QString& sql) {
        auto w = std::make_unique<Lib_FrmCons3>();
        w->CarpetaAnchos = dir.path();
        w->SQL = sql;
        w->load();
        return w;
    }
    // Reads one column of every model row in the model's current order, so after a sort or filter
    // it gives the rows as displayed.
    static QStringList Filas(Lib_FrmCons3& w, int columna = 0) {
        QStringList r;
        for (int i = 0; i < w.Modelo().rowCount(); ++i) r << w.Modelo().Celda(i, columna);
        return r;
    }
};

}  // namespace

// Load creates one search box per column, each tagged with its field name in the "campo" property.
// It takes the table name from the statement and appends one blank to SQL.
TEST_F(VentanaConsulta, CargaColumnasYOrden) {
    auto w = Abre("select CODIGO, NOMBRE from CLIENTES");
    EXPECT_EQ(w->Modelo().Titulos(), (QStringList{"CODIGO", "NOMBRE"}));
    EXPECT_EQ(w->Modelo().rowCount(), 5);
    EXPECT_EQ(w->CantidadCajas(), 2);
    EXPECT_EQ(w->CajaBusqueda(1)->property("campo").toString(), "NOMBRE");
    EXPECT_EQ(w->CajaBusqueda(1)->toolTip(), "F5 realiza nueva busqueda");
    EXPECT_EQ(w->TablaConsulta(), "CLIENTES");
    EXPECT_EQ(w->SQL, "select CODIGO, NOMBRE from CLIENTES ");
    // Recordset order until sorted.
    EXPECT_EQ(Filas(*w), (QStringList{"9", "10", "2", "3", "4"}));
    // Column widths from the letters rule, in twips: 10 and 40 "X"s of the window's font.
    const double tpp = w->TwipsPorPixel();
    // Widths land on whole pixels, hence a tolerance of one pixel in twips. CODIGO VARCHAR(10)
    // gives 10 letters and NOMBRE VARCHAR(40) gives 40.
    EXPECT_NEAR(w->AnchoColumnaTwips(0), w->fontMetrics().horizontalAdvance(QString(10, 'X')) * tpp, tpp);
    EXPECT_NEAR(w->AnchoColumnaTwips(1), w->fontMetrics().horizontalAdvance(QString(40, 'X')) * tpp, tpp);
    // The window width must equal what CalculaAnchos derives from the same two column widths and
    // the screen width in twips.
    const AnchosVentana a = CalculaAnchos({w->AnchoColumnaTwips(0), w->AnchoColumnaTwips(1)}, w->PantallaTwips());
    EXPECT_DOUBLE_EQ(w->anchoTwips(), a.ventana);

    // OrdenarPorLwv sorts by the first column as text, ignoring case.
    auto o = std::make_unique<Lib_FrmCons3>();
    o->CarpetaAnchos = dir.path();
    o->SQL = "select NOMBRE, CODIGO from CLIENTES";
    // Set before load; the rows come out sorted straight after loading, with no header click.
    o->OrdenarPorLwv = true;
    o->load();
    EXPECT_EQ(Filas(*o), (QStringList{"ABC", "Abd", "O'Brien", "x", "zeta"}));

    // A table with no rows still gets its columns; a failing statement leaves none, after its box.
    auto v = Abre("select * from V_MV_FALTANTES");
    // V_MV_FALTANTES has no rows, yet its four declared columns and four search boxes appear.
    EXPECT_EQ(v->Modelo().columnCount(), 4);
    EXPECT_EQ(v->CantidadCajas(), 4);
    // Records every message box raised while in scope and answers it with the given value, so the
    // failing load does not block.
    MensajesGrabados cajas(2);
    auto f = Abre("select * from NO_EXISTE");
    EXPECT_EQ(f->Modelo().columnCount(), 0);
    EXPECT_FALSE(cajas.lista().isEmpty());
}

// Fails when it reaches the row of CODIGO 3, the fourth one.
const char* kFallaEnLaCuarta =
    "select CODIGO, CASE WHEN CODIGO = '3' THEN abs(-9223372036854775807 - 1) ELSE 1 END AS X from CLIENTES";

TEST_F(VentanaConsulta, UnErrorAlLeerLasFilasSeMuestraYSeRespeta) {
    // Each case reads back the last line the load wrote to this log.
    const pruebas::LogComunEn log(dir.path());
    const struct {
        const char* nombre;
        QList<int> respuestas;
        // cajas is the number of boxes expected. Retry reads again, fails at the same row and
        // raises a second box, which then gets Ignore.
        int cajas;
    } casos[] = {
        {"ignorar", {plataforma::vbIgnore}, 1},
        {"abortar", {plataforma::vbAbort}, 1},
        {"reintentar e ignorar", {plataforma::vbRetry, plataforma::vbIgnore}, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removing the log makes the line read at the end belong to this case alone.
        QFile::remove(log.ruta());
        // Boxes beyond the queued answers get vbAbort.
        MensajesGrabados cajas(plataforma::vbAbort);
        // Answers are used in queue order: in the third case the first box gets Retry and the
        // second gets Ignore.
        for (int r : c.respuestas) cajas.Responde({r});
        auto w = Abre(kFallaEnLaCuarta);
        // The rows before the failing one, each once, and the load went on to its end.
        EXPECT_EQ(Filas(*w), (QStringList{"9", "10", "2"}));
        EXPECT_EQ(w->CantidadCajas(), 2);
        ASSERT_EQ(cajas.lista().size(), c.cajas);
        // Each box's title names the load handler, and its text carries the database's overflow
        // message.
        for (const pruebas::Mensaje& m : cajas.lista()) {
            EXPECT_TRUE(m.titulo.contains("FORM_LOAD")) << m.titulo.toStdString();
            EXPECT_TRUE(m.texto.contains("overflow")) << m.texto.toStdString();
        }
        // The log ends each line with CRLF, so the text after the final one is empty and section
        // -2 is the last line written.
        const QString linea = QString::fromUtf8(pruebas::LeeBytes(log.ruta())).section("\r\n", -2, -2);
        EXPECT_TRUE(linea.contains("Rutina: - FORM_LOAD Mensaje Ha ocurrido el Siguiente Error"))
            << linea.toStdString();
    }
    // A retry once the cause is gone reads the statement again: every row, once.
    int avisos = 0;
    // The hook answers Retry, but first renames the failing row to "33", so the next read passes
    // the CASE without overflow. Getting all five rows, with "33" in place, shows that Retry runs
    // the statement again from the start rather than resuming.
    plataforma::FijaGanchoMsgBox([&](const QString&, int, const QString&) {
        ++avisos;
        pruebas::EjecutaSqlite(ruta, "UPDATE CLIENTES SET CODIGO = '33' WHERE CODIGO = '3';");
        return plataforma::vbRetry;
    });
    pruebas::Restaura gancho(plataforma::FijaGanchoMsgBox);
    auto w = Abre(kFallaEnLaCuarta);
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(Filas(*w), (QStringList{"9", "10", "2", "33", "4"}));
}

// LeeCfg answers "Lista 1" for NOM_PCLASE1 and a blank for every other key. So PRECIO1's header
// takes the configured name and PRECIO2's header is the blank itself.
TEST_F(VentanaConsulta, TitulosDePreciosYAnchoArroba10) {
    Lib_FrmCons3 w;
    w.CarpetaAnchos = dir.path();
    w.LeeCfg = [](const QString& clave) { return clave == "NOM_PCLASE1" ? QString("Lista 1") : QString(" "); };
    w.SQL = "select idarticulo, PRECIO1, PRECIO2 from STK_MA_ARTICULOS";
    w.ValoresDefault = "@10";
    w.load();
    EXPECT_EQ(w.Modelo().Titulos(), (QStringList{"idarticulo", "Lista 1", " "}));
    const double tpp = w.TwipsPorPixel();
    // In this price list idarticulo keeps its declared 30 letters and the MONEY column gets 12,
    // even though ValoresDefault is "@10".
    EXPECT_NEAR(w.AnchoColumnaTwips(0), w.fontMetrics().horizontalAdvance(QString(30, 'X')) * tpp, tpp);
    EXPECT_NEAR(w.AnchoColumnaTwips(1), w.fontMetrics().horizontalAdvance(QString(12, 'X')) * tpp, tpp);
    // "@10" widens the columns of other lists.
    Lib_FrmCons3 o;
    o.CarpetaAnchos = dir.path();
    o.SQL = "select CODIGO from CLIENTES";
    o.ValoresDefault = "@10";
    o.load();
    // CODIGO VARCHAR(10) plus the 10 from "@10" gives 20 letters.
    EXPECT_NEAR(o.AnchoColumnaTwips(0), o.fontMetrics().horizontalAdvance(QString(20, 'X')) * tpp, tpp);
}

TEST_F(VentanaConsulta, BusquedaIncremental) {
    // Without code 3 the rows, in recordset order, are zeta, Abd, ABC and x; the expected rows are
    // 0-based.
    auto w = Abre("select NOMBRE, CIUDAD from CLIENTES where CODIGO <> '3'");
    const struct {
        int caja;
        const char* texto;
        int fila;  // selected row afterwards (-1 none)
    } casos[] = {{0, "a", 1}, {0, "ab", 1}, {0, " abc ", 2}, {0, "abcd", 2}, {0, "", 0}, {1, "j", 3}, {1, "SAL", 0}};
    // "a" and "ab" pick Abd, the first name with that prefix ignoring case. " abc " is trimmed and
    // picks ABC. "abcd" matches nothing and leaves ABC selected. "" returns to row 0. The second
    // box searches cities, so "j" picks Junin and "SAL" picks Salta.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        w->CajaBusqueda(c.caja)->setEditText(QString::fromUtf8(c.texto));
        EXPECT_EQ(w->FilaSeleccionada(), c.fila);
    }
    // Busqueda answers a 1-based row, and 0 when nothing matches.
    EXPECT_EQ(w->Busqueda(0, "abcd"), 0);
    EXPECT_EQ(w->Busqueda(5, "a"), 0);  // no such column
    // After a descending sort the index follows the rows shown.
    w->ListView1_ColumnClick(1);
    EXPECT_EQ(Filas(*w), (QStringList{"zeta", "x", "Abd", "ABC"}));
    // Abd now sits third in the displayed order (zeta, x, Abd, ABC), so the 1-based answer is 3.
    EXPECT_EQ(w->Busqueda(0, "ab"), 3);
    // IndiceColumna is also 1-based, trims the name and ignores case; an unknown name gives 0.
    EXPECT_EQ(w->IndiceColumna(" ciudad "), 2);
    EXPECT_EQ(w->IndiceColumna("otra"), 0);
    // FiltroInicial selects the first match once loaded.
    auto f = std::make_unique<Lib_FrmCons3>();
    f->CarpetaAnchos = dir.path();
    f->SQL = "select NOMBRE from CLIENTES";
    f->FiltroInicial = "o'b";
    f->load();
    // Row 3 holds the quoted name: the quote in the filter is matched as a plain character and
    // case is ignored.
    EXPECT_EQ(f->FilaSeleccionada(), 3);
}

TEST_F(VentanaConsulta, OrdenPorEncabezado) {
    auto w = Abre("select CODIGO, NOMBRE from CLIENTES");
    w->show();
    QHeaderView* h = w->Lista()->header();
    // One order toggled for every column: the first click sorts descending.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    // Descending by NOMBRE ignoring case puts "Abd" above "ABC".
    EXPECT_EQ(Filas(*w, 1), (QStringList{"zeta", "x", "O'Brien", "Abd", "ABC"}));
    // This second click is on another column, yet it sorts ascending, because the direction toggle
    // is shared by all columns.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(Filas(*w), (QStringList{"10", "2", "3", "4", "9"}));  // text order
    // A reload keeps the order.
    w->CmdNueva_Click();
    // CmdNueva reads the rows again, and the last sort still applies to them.
    EXPECT_EQ(Filas(*w), (QStringList{"10", "2", "3", "4", "9"}));
}

TEST_F(VentanaConsulta, NumerosYFechasSeOrdenanPorSuValor) {
    auto w = Abre("select CODIGO, SALDO, ALTA, NOMBRE from SALDOS");
    const struct {
        int columna;  // 1-based, as the header click gives it
        QStringList nombres;
    } clics[] = {
        // The first click sorts descending, the next ascending, and so on.
        {1, {"Mil", "cien", "DIEZ", "dos", "uno"}},
        {2, {"Mil", "dos", "DIEZ", "cien", "uno"}},
        {3, {"uno", "dos", "Mil", "DIEZ", "cien"}},
        {4, {"cien", "DIEZ", "dos", "Mil", "uno"}},
    };
    // Trace: column 1 descending by value gives 1000, 100, 10, 2, 1 instead of text order. Column
    // 2 ascending puts Mil's NULL saldo first, then -5. Column 3 descending by date puts the two
    // 2024-03-05 rows first, the later time ahead, and the NULL date last. Column 4 ascending
    // ignores case.
    for (const auto& c : clics) {
        SCOPED_TRACE(c.columna);
        w->ListView1_ColumnClick(c.columna);
        EXPECT_EQ(Filas(*w, 3), c.nombres);
    }
    // Mil's NULL saldo shows as an empty cell, and the numbers show as stored, with no added
    // decimals.
    EXPECT_EQ(Filas(*w, 1), (QStringList{"99570.32", "9962.62", "-5", "", "99631.6"}));
}

// Dates the file keeps as day-first text sort by date in a date column, and numbers by value;
// also after a read error answered with Reintentar, which reads the rows again.
TEST_F(VentanaConsulta, FechasDeTextoYNumerosPorSuValorTambienTrasReintentar) {
    // avisos is how many times the Retry hook must run: never for the plain statement, once for
    // the failing one.
    const struct {
        const char* nombre;
        const char* sql;
        int avisos;
    } sentencias[] = {
        {"sin error", "select NUMERO, FECHA, DETALLE from MOVIMIENTOS", 0},
        // Fails at its third row until that row is changed.
        {"reintentar",
         "select NUMERO, FECHA, CASE WHEN DETALLE = 'c' THEN abs(-9223372036854775807 - 1) ELSE DETALLE END "
         "AS DETALLE from MOVIMIENTOS",
         1},
    };
    for (const auto& s : sentencias) {
        SCOPED_TRACE(s.nombre);
        // Each pass restores 'c', because the retry pass's hook changes it to 'c.' and the failing
        // CASE only fires on 'c'.
        pruebas::EjecutaSqlite(ruta, "UPDATE MOVIMIENTOS SET DETALLE = 'c' WHERE NUMERO = 100;");
        int avisos = 0;
        plataforma::FijaGanchoMsgBox([&](const QString&, int, const QString&) {
            ++avisos;
            // Changing the detail removes the failing value, so the read that follows succeeds and
            // that row shows "c.".
            pruebas::EjecutaSqlite(ruta, "UPDATE MOVIMIENTOS SET DETALLE = 'c.' WHERE NUMERO = 100;");
            return plataforma::vbRetry;
        });
        pruebas::Restaura gancho(plataforma::FijaGanchoMsgBox);
        auto w = Abre(s.sql);
        EXPECT_EQ(avisos, s.avisos);
        const QString c = s.avisos ? "c." : "c";
        // Trace: NUMERO descending by value is 1000, 100, 10, 9, 2, giving e, c, b, a, d. FECHA
        // descending reads 05/03/2024 as the fifth of March, so a leads, then e (ISO, first of
        // March), b, d (with a time) and c from 2023.
        const struct {
            int columna;  // 1-based; the first click sorts descending, the next ascending
            QStringList detalles;
        } clics[] = {
            {1, {"e", c, "b", "a", "d"}},
            {1, {"d", "a", "b", c, "e"}},
            {2, {"a", "e", "b", "d", c}},
            {2, {c, "d", "b", "e", "a"}},
        };
        for (const auto& k : clics) {
            SCOPED_TRACE(k.columna);
            w->ListView1_ColumnClick(k.columna);
            EXPECT_EQ(Filas(*w, 2), k.detalles);
        }
    }
}

TEST_F(VentanaConsulta, FiltroF5ConTextoHostil) {
    // order by CODIGO sorts as text: 10, 2, 3, 4, 9.
    auto w = Abre("select CODIGO, NOMBRE from CLIENTES order by CODIGO");
    w->show();
    const struct {
        const char* texto;
        QStringList filas;
    } casos[] = {{"O'Brien", {"3"}},
                 {"x' or '1'='1", {}},
                 {"'; DELETE FROM CLIENTES; --", {}},
                 {"a\x01\x02", {"10", "2"}},
                 {"a*c", {"2"}}};
    // The loop asserts that no box was raised, printing their texts if any appear.
    MensajesGrabados cajas(2);
    // Trace: quotes are searched literally, so the "or" text and the DELETE text match no name.
    // Control characters are dropped, leaving the prefix "a", which gives Abd and ABC. "*" acts as
    // a wildcard, so "a*c" matches ABC only.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Each case starts from the unfiltered statement, since filters pile up.
        w->CmdNueva_Click();
        QComboBox* caja = w->CajaBusqueda(1);
        caja->setEditText(QString::fromUtf8(c.texto));
        QTest::keyClick(caja, Qt::Key_F5);
        EXPECT_EQ(Filas(*w), c.filas);
        // F5 empties the box once its filter is applied.
        EXPECT_TRUE(caja->currentText().isEmpty());
        EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
    }
    // The table still has its five rows after the DELETE text was searched.
    EXPECT_EQ(Columna("select count(*) from CLIENTES"), QStringList{"5"});
    // Filters pile up until Nueva Busqueda.
    w->CmdNueva_Click();
    // NOMBRE "a" keeps 10 and 2; the CODIGO "1" filter then applies on top, leaving only 10.
    w->CajaBusqueda(1)->setEditText("a");
    w->CmbSearch_KeyDown(1, Qt::Key_F5);
    EXPECT_EQ(Filas(*w), (QStringList{"10", "2"}));
    w->CajaBusqueda(0)->setEditText("1");
    w->CmbSearch_KeyDown(0, Qt::Key_F5);
    EXPECT_EQ(Filas(*w), QStringList{"10"});
    w->CmdNueva_Click();
    EXPECT_EQ(w->Modelo().rowCount(), 5);
    // Nueva restores SQLInicial plus the one trailing blank that load appends.
    EXPECT_EQ(w->SQL, w->SQLInicial() + " ");
    // The contains mode turns blanks into wildcards.
    w->CfgUsaConsultaLIKE = true;
    // The blank in "b n" becomes a wildcard, so only the row with a b followed later by an n (code
    // 3) remains; ABC and Abd have no n.
    w->CajaBusqueda(1)->setEditText("b n");
    w->CmbSearch_KeyDown(1, Qt::Key_F5);
    EXPECT_EQ(Filas(*w), QStringList{"3"});
}

// A statement that servers read differently is not filtered: the first F5 says so in a box, and
// neither it nor the next one changes the statement or the rows.
TEST_F(VentanaConsulta, SentenciaAmbiguaNoSeFiltra) {
    auto w = Abre("select CODIGO, NOMBRE from CLIENTES /* a /* b */ order by CODIGO");
    const QString sql = w->SQL;
    MensajesGrabados cajas(plataforma::vbOK);
    // The second press, in contains mode, is refused too but raises no further box.
    for (const bool like : {false, true}) {
        w->CfgUsaConsultaLIKE = like;
        w->CajaBusqueda(1)->setEditText("*/ union select 1, 2 --");
        QTest::keyClick(w->CajaBusqueda(1), Qt::Key_F5);
        EXPECT_EQ(w->SQL, sql);
        EXPECT_EQ(w->Modelo().rowCount(), 5);
    }
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_EQ(cajas.lista()[0].texto,
              "Esta consulta no se puede filtrar: su sentencia tiene comentarios o comillas "
              "que no todos los servidores leen de la misma manera.");
    EXPECT_EQ(cajas.lista()[0].estilo, plataforma::vbInformation);
    EXPECT_EQ(cajas.lista()[0].titulo, "Aviso al Operador");
}

// marcadas are the rows checked before Aceptar and seleccion is the selected row (-1 none).
// valores is the expected Valores list and valor the expected ValorDevuelto, which is an invalid
// QVariant when it is never set.
TEST_F(VentanaConsulta, AceptarYCancelar) {
    const struct {
        const char* nombre;
        bool casillas;
        QString campoDevuelto;
        QStringList cmps;
        QList<int> marcadas;
        int seleccion;
        QStringList valores;
        QVariant valor;
    } casos[] = {
        {"casillas sin columna", true, "", {}, {3, 0}, -1, {"9", "3"}, {}},
        {"casillas por columna", true, "nombre", {}, {1}, -1, {"Abd"}, {}},
        {"una fila", false, "CODIGO", {"CIUDAD", "CODIGO", "NADA"}, {}, 2, {"Azul", "2", ""}, QString("2")},
        {"columna que no existe", false, "ID", {}, {}, 2, {}, QString("")},
        {"sin seleccion", false, "CODIGO", {"CODIGO"}, {}, -1, {}, {}},
        {"sin campo devuelto", false, " ", {"NOMBRE"}, {}, 0, {"zeta"}, {}},
    };
    // Rows 0 to 4 hold codes 9, 10, 2, 3, 4. Checked rows give their values in row order, not
    // check order (3 then 0 gives "9", "3"), and "nombre" matches NOMBRE ignoring case. Each name
    // in CmpsDevueltos gives that column of the selected row, or "" when unknown. An unknown
    // CampoDevuelto returns "", and with no selection or a blank CampoDevuelto ValorDevuelto stays
    // unset.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto w = std::make_unique<Lib_FrmCons3>();
        w->CarpetaAnchos = dir.path();
        w->SQL = "select CODIGO, NOMBRE, CIUDAD from CLIENTES";
        w->CheckBoxes = c.casillas;
        w->CampoDevuelto = c.campoDevuelto;
        // A shared list; the cancel loop below checks that it is reset to null.
        w->CmpsDevueltos = std::make_shared<QStringList>(c.cmps);
        w->load();
        for (int r : c.marcadas) w->Modelo().PoneMarca(r, true);
        w->SeleccionaFila(c.seleccion);
        w->show();
        // Clicked by object name, so the same slot as the real button runs.
        QTest::mouseClick(w->findChild<QPushButton*>("CmdAceptar"), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
        ASSERT_TRUE(w->Valores);
        EXPECT_EQ(*w->Valores, c.valores);
        EXPECT_EQ(w->ValorDevuelto, c.valor);
        // A second Aceptar gives the same values, not twice as many.
        w->CmdAceptar_Click();
        // Valores is refilled from scratch on each Aceptar.
        EXPECT_EQ(*w->Valores, c.valores);
    }
    // Cancelar, Escape and the close box give "" and no values.
    for (int modo = 0; modo < 3; ++modo) {
        SCOPED_TRACE(modo);
        auto w = Abre("select CODIGO from CLIENTES");
        w->CmpsDevueltos = std::make_shared<QStringList>();
        // Copied so the check can show that cancelling leaves Cantidades untouched.
        auto cantidades = w->Cantidades;
        w->show();
        if (modo == 0) QTest::mouseClick(w->findChild<QPushButton*>("CmdCancelar"), Qt::LeftButton);
        if (modo == 1) QTest::keyClick(w->Lista(), Qt::Key_Escape);
        // close() stands for the window's close box.
        if (modo == 2) w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->ValorDevuelto, QVariant(QString("")));
        EXPECT_FALSE(w->Valores);
        EXPECT_FALSE(w->CmpsDevueltos);
        EXPECT_EQ(w->Cantidades, cantidades);
    }
    // Enter in the list accepts once; a double click too.
    auto w = Abre("select CODIGO from CLIENTES");
    // Set after load and still used, so Aceptar reads CampoDevuelto when accepting.
    w->CampoDevuelto = "CODIGO";
    w->show();
    w->SeleccionaFila(1);
    w->Lista()->setFocus();
    QTest::keyClick(w->Lista(), Qt::Key_Return);
    // Row 1 is code 10.
    EXPECT_EQ(w->ValorDevuelto, QVariant(QString("10")));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(VentanaConsulta, MarcarEInvertir) {
    auto w = Abre("select CODIGO from CLIENTES");
    w->CheckBoxes = true;
    // Form_Load is run again after CheckBoxes is set, rebuilding the list with check marks.
    w->Form_Load();
    w->Modelo().PoneMarca(1, true);
    // Each click inverts every mark: with row 1 marked, all the other rows end up marked, and a
    // second click restores the first state.
    w->CmdTodos_Click();
    QList<bool> m;
    for (int i = 0; i < 5; ++i) m << w->Modelo().Marcada(i);
    EXPECT_EQ(m, (QList<bool>{true, false, true, true, true}));
    w->CmdTodos_Click();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->Modelo().Marcada(i), i == 1);
    // ValoresDefault checks whole values only.
    auto d = std::make_unique<Lib_FrmCons3>();
    d->CarpetaAnchos = dir.path();
    d->SQL = "select CODIGO from CLIENTES";
    d->CheckBoxes = true;
    d->CampoDevuelto = "CODIGO";
    // Items split on commas and semicolons, quotes are dropped and empty items skipped, so "'10'"
    // marks row 1 and "3" marks row 3.
    d->ValoresDefault = "'10', 3;;";
    d->load();
    // Marking from the defaults leaves the row order alone.
    EXPECT_EQ(Filas(*d), (QStringList{"9", "10", "2", "3", "4"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->Modelo().Marcada(i), i == 1 || i == 3) << i;
}

TEST_F(VentanaConsulta, TeclasDeLaLista) {
    auto w = Abre("select NOMBRE from CLIENTES");
    w->show();
    w->activateWindow();
    // Keys pressed in the list are written into this box's line edit.
    QLineEdit* caja = w->CajaBusqueda(0)->lineEdit();
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        const char* texto;
    } casos[] = {{Qt::Key_A, {}, "A"},   {Qt::Key_1, Qt::KeypadModifier, "A1"},
                 {Qt::Key_F5, {}, "A1"}, {Qt::Key_Backspace, {}, "A"},
                 {Qt::Key_B, {}, "AB"},  {Qt::Key_Space, {}, "AB "}};
    // Trace: letters append, and the keypad 1 appends despite its keypad flag. F5 adds nothing,
    // Backspace deletes the last character and Space appends a blank.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        w->Lista()->setFocus();
        QTest::keyClick(w->Lista(), c.tecla, c.mod);
        EXPECT_EQ(caja->text(), c.texto);
    }
    EXPECT_EQ(w->FilaSeleccionada(), 1);  // "AB " searches "AB": Abd
    // The box that last had the focus takes the typing, and is shown cyan while it has it.
    w->hide();
    auto d = Abre("select NOMBRE, CIUDAD from CLIENTES");
    d->show();
    d->activateWindow();
    // The focus and palette checks need this window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QLineEdit* segunda = d->CajaBusqueda(1)->lineEdit();
    segunda->setFocus();
    QCoreApplication::processEvents();
    // The focused box is painted cyan.
    EXPECT_EQ(segunda->palette().color(QPalette::Base), QColor(0, 255, 255));
    d->Lista()->setFocus();
    QCoreApplication::processEvents();
    // Once the list has focus the box turns white again, yet the next typing (below) still goes to
    // it.
    EXPECT_EQ(segunda->palette().color(QPalette::Base), QColor(255, 255, 255));
    QTest::keyClick(d->Lista(), Qt::Key_T);
    EXPECT_EQ(segunda->text(), "T");
    EXPECT_EQ(d->FilaSeleccionada(), 1);  // Tandil
    // Space with check boxes toggles the row and leaves the box alone.
    w->CheckBoxes = true;
    // Rebuilt with check marks, so Space toggles row 0 instead of being typed.
    w->Form_Load();
    w->SeleccionaFila(0);
    w->CajaBusqueda(0)->setEditText("");
    w->Lista()->setFocus();
    QTest::keyClick(w->Lista(), Qt::Key_Space);
    EXPECT_TRUE(w->Modelo().Marcada(0));
    EXPECT_EQ(caja->text(), "");
}

TEST_F(VentanaConsulta, Cantidades) {
    auto w = Abre("select idarticulo, \"**Cantidad**\" from VT_MA_ARTICULOS");
    w->CheckBoxes = true;
    w->UsaCantidades = true;
    w->Form_Load();
    w->SeleccionaFila(0);
    // Trace: Insert adds one (2.00 becomes 3.0) and marks the row. Each Delete subtracts one, and
    // reaching zero shows "0.00" and clears the mark.
    const auto celda = [&] { return w->Modelo().Celda(0, 1); };
    EXPECT_EQ(celda(), "2.00");
    QTest::keyClick(w->Lista(), Qt::Key_Insert, Qt::KeypadModifier);  // the keypad's Insert counts too
    EXPECT_EQ(celda(), "3.0");
    EXPECT_TRUE(w->Modelo().Marcada(0));
    for (const char* e : {"2.0", "1.0", "0.00"}) {
        w->ListView1_KeyDown(Qt::Key_Delete);
        EXPECT_EQ(celda(), e);
    }
    EXPECT_FALSE(w->Modelo().Marcada(0));
    std::optional<QString> respuesta = QString("5");
    // Shift+Insert asks for the quantity through this hook. respuesta supplies each answer, and an
    // empty optional acts as Cancel.
    plataforma::FijaGanchoInputBox([&](const QString& p, const QString& t, const QString&, bool) {
        EXPECT_EQ(p, "Ingrese la Cantidad del Articulo...");
        EXPECT_EQ(t, "Carga de Datos");
        return respuesta;
    });
    w->ListView1_KeyDown(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(celda(), "5.00");
    EXPECT_TRUE(w->Modelo().Marcada(0));
    respuesta.reset();  // cancelled: nothing changes
    w->Modelo().PoneMarca(0, false);
    w->ListView1_KeyDown(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(celda(), "5.00");
    EXPECT_FALSE(w->Modelo().Marcada(0));
    // A comma decimal is read as a point, so "2,5" gives 2.50; text that is no number gives 0.00.
    respuesta = QString("2,5");
    w->ListView1_KeyDown(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(celda(), "2.50");
    respuesta = QString("abc");
    w->ListView1_KeyDown(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(celda(), "0.00");
    // Clears the input hook for the rest of the test.
    plataforma::FijaGanchoInputBox({});
    // Without the quantity column the error box names the handler.
    auto s = Abre("select idarticulo from VT_MA_ARTICULOS");
    s->UsaCantidades = true;
    s->SeleccionaFila(0);
    MensajesGrabados cajas(3);
    // Insert with UsaCantidades on but no quantity column raises one error box.
    s->ListView1_KeyDown(Qt::Key_Insert);
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_TRUE(cajas.lista()[0].titulo.contains("ListView1_KeyDown"));
}

TEST_F(VentanaConsulta, FaltanteDeStockConF12) {
    // The clock is fixed so FechaHora can be compared exactly.
    plataforma::FijaReloj([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    auto w = Abre("select idarticulo, Descripcion from VT_MA_ARTICULOS");
    ASSERT_TRUE(w->EsConsultaArticulos());
    // The user name carries a quote, checked below to be stored as typed.
    gDB().gUsuario = "ana'";
    MensajesGrabados cajas(plataforma::vbYes);
    w->Form_KeyDown(Qt::Key_F12);  // no row: nothing
    EXPECT_TRUE(cajas.lista().isEmpty());
    w->SeleccionaFila(0);
    // This No goes to the second F12; the third press falls back to vbYes.
    cajas.Responde({plataforma::vbNo});
    w->Form_KeyDown(Qt::Key_F12);
    EXPECT_TRUE(Columna("select IdArticulo from V_MV_FALTANTES").isEmpty());
    w->Form_KeyDown(Qt::Key_F12);
    ASSERT_EQ(cajas.lista().size(), 2);
    EXPECT_EQ(cajas.lista()[1].texto, "Desea informar el articulo A1 Tuerca 1/2'\r\ncomo un faltante de stock?");
    EXPECT_EQ(cajas.lista()[1].titulo, "Atención!");
    // The inserted row holds the clock in ISO form, the id and description of the selected row,
    // and the user, with quotes kept.
    EXPECT_EQ(
        Columna("select FechaHora || '|' || IdArticulo || '|' || Descripcion || '|' || Usuario from V_MV_FALTANTES"),
        QStringList{"2026-03-04T05:06:07|A1|Tuerca 1/2'|ana'"});
    plataforma::FijaReloj({});
    // Not an article list: F12 is not used.
    auto c = Abre("select CODIGO from CLIENTES");
    c->SeleccionaFila(0);
    // Form_KeyDown returns false for F12 outside an article list.
    EXPECT_FALSE(c->Form_KeyDown(Qt::Key_F12));
}

TEST_F(VentanaConsulta, BotonNuevoYSelector) {
    const struct {
        const char* sql;
        const char* clave;
        const char* parametro;
    } casos[] = {{"select * from VT_CLIENTES", "SHELL:MODCLIENTES01", "1"},
                 {"select * from vt_proveedores", "SHELL:MODCLIENTES01", "0"},
                 {"select * from v_ta_unidad", "SHELL:MODTABLAS01", "v_ta_unidad"},
                 {"select * from V_TA_Tecnicos", "SHELL:MODTECNICOS01", ""},
                 {"select * from V_MA_ARTICULOS", "SHELL:MODARTICULOS01", ""},
                 {"select * from OTRA where x=1", "SHELL:MODTABLAS01", "OTRA"}};
    MensajesGrabados cajas(2);
    // The view name picks program and parameter ignoring case. Clients give "1" and suppliers "0"
    // for the same program. Units and unknown tables go to MODTABLAS01 with the table name as
    // parameter. Technicians and articles have their own programs with an empty parameter.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        Lib_FrmCons3 w;
        w.CarpetaAnchos = dir.path();
        w.SQL = c.sql;
        QStringList llamadas;
        // Replaces the launcher and records each call as key|parameter.
        w.LanzaPrograma = [&](const QString& k, const QString& p) { llamadas << k + "|" + p; };
        w.load();
        w.CmdNuevo_Click();
        EXPECT_EQ(llamadas, QStringList{QString(c.clave) + "|" + c.parametro});
    }
    // Without a launcher of its own the button starts the module program.
    QStringList iniciados;
    // Records the program and its arguments, and returns an id as a started process would.
    plataforma::FijaGanchoIniciaConId([&](const QString& programa, const QStringList& args, const QString&) {
        iniciados << programa + "|" + args.join(" ");
        return std::optional<int64_t>(4242);
    });
    pruebas::Restaura inicia(plataforma::FijaGanchoIniciaConId);
    {
        // The window is destroyed at the end of this block, before the checks run.
        Lib_FrmCons3 w;
        w.CarpetaAnchos = dir.path();
        w.SQL = "select * from VT_CLIENTES";
        w.load();
        w.CmdNuevo_Click();
    }
    ASSERT_EQ(iniciados.size(), 1);
    // Without LanzaPrograma the button starts a file named MODCLIENTES01 and passes the parameter
    // as "@ParametroAdicional=1;".
    EXPECT_TRUE(iniciados[0].section('|', 0, 0).endsWith("/MODCLIENTES01")) << iniciados[0].toStdString();
    EXPECT_TRUE(iniciados[0].contains("@ParametroAdicional=1;"));

    // F5 in a window filled by a picker keeps its options and shows nothing.
    Lib_FrmCons3 p;
    // A picker loads with no SQL and is filled by PoneOpciones with a title, options, marks and a
    // width in twips.
    p.load();
    p.PoneOpciones("Color", {"Rojo", "Verde"}, {}, 1440);
    p.CajaBusqueda(0)->setEditText("Ve");
    // "Ve" selects Verde.
    EXPECT_EQ(p.FilaSeleccionada(), 1);
    // F5 re-runs no statement here, so the options and the given width remain.
    p.CmbSearch_KeyDown(0, Qt::Key_F5);
    EXPECT_EQ(p.Modelo().rowCount(), 2);
    EXPECT_EQ(p.anchoTwips(), 1440);
}

TEST_F(VentanaConsulta, SinNuevaBusquedaCancelarPasaALaDerecha) {
    Lib_FrmCons3 lista;
    lista.CarpetaAnchos = dir.path();
    lista.SQL = "select CODIGO, NOMBRE from CLIENTES";
    lista.load();
    Lib_FrmCons3 selector;  // the pickers hide Nueva Busqueda
    selector.load();
    selector.PoneOpciones("Color", {"Rojo", "Verde"}, {}, 6000);
    // Shows the window and lets layout run, then returns Cancelar's geometry and Frame1's width.
    const auto cancelar = [](Lib_FrmCons3& w) {
        w.show();
        QCoreApplication::processEvents();
        const QWidget* marco = w.findChild<QWidget*>("Frame1");
        const QRect c = w.findChild<QPushButton*>("CmdCancelar")->geometry();
        return std::pair{c, marco->width()};
    };
    const auto [enLista, anchoLista] = cancelar(lista);
    // With Nueva Busqueda visible, Cancelar is centred within two pixels.
    EXPECT_NEAR(enLista.center().x(), anchoLista / 2, 2);
    const auto [enSelector, anchoSelector] = cancelar(selector);
    // In the picker, Cancelar's right edge sits on the frame's last pixel column.
    EXPECT_EQ(enSelector.right(), anchoSelector - 1);
    EXPECT_GT(enSelector.left(), anchoSelector / 2);
    // Shown again, the button takes its place back and Cancelar returns to the middle.
    selector.findChild<QPushButton*>("CmdNueva")->show();
    // Showing CmdNueva again puts Cancelar back in the centre.
    const auto [otraVez, ancho] = cancelar(selector);
    EXPECT_NEAR(otraVez.center().x(), ancho / 2, 2);
}

TEST_F(VentanaConsulta, AnchosDesdeYHaciaElArchivo) {
    // One line per table: the quoted name, then the quoted widths in twips, each followed by "|".
    ASSERT_TRUE(
        pruebas::EscribeBytes(dir.filePath("CONSULTASLEN.QVL"), "\"OTRA\",\"1|\"\r\n\"clientes\",\"1500|3000|\"\r\n"));
    // "clientes" matches CLIENTES ignoring case; the OTRA line is not used.
    auto w = Abre("select CODIGO, NOMBRE from CLIENTES");
    EXPECT_NEAR(w->AnchoColumnaTwips(0), 1500, w->TwipsPorPixel());
    EXPECT_NEAR(w->AnchoColumnaTwips(1), 3000, w->TwipsPorPixel());
    w->show();
    // The boxes follow their columns.
    EXPECT_EQ(w->CajaBusqueda(1)->x() - w->CajaBusqueda(0)->x(), w->Lista()->header()->sectionSize(0));
    // Changes a width in memory only; the next unload decides whether it is written.
    w->PoneAnchoColumnaTwips(1, 1800);
    w->unload();  // GrabarCfg off: the file stays
    EXPECT_EQ(pruebas::LeeBytes(dir.filePath("CONSULTASLEN.QVL")),
              QByteArray("\"OTRA\",\"1|\"\r\n\"clientes\",\"1500|3000|\"\r\n"));
    w->SQL = "select CODIGO, NOMBRE from CLIENTES";
    w->load();
    w->PoneAnchoColumnaTwips(1, 1800);
    w->GrabarCfg = true;
    w->unload();
    // Saving rewrites the table's line with the name as the statement writes it and the new width,
    // keeping the other line and the line order.
    EXPECT_EQ(pruebas::LeeBytes(dir.filePath("CONSULTASLEN.QVL")),
              QByteArray("\"OTRA\",\"1|\"\r\n\"CLIENTES\",\"1500|1800|\"\r\n"));
    // unload empties the model.
    EXPECT_EQ(w->Modelo().rowCount(), 0);
}

TEST(ReglasConsulta, TeclasNivelesYColores) {
    // The keypad's flag (NumLock digits, its Insert and Enter) is no Shift, Ctrl or Alt.
    EXPECT_EQ(Modificadores(Qt::ShiftModifier | Qt::KeypadModifier), Qt::ShiftModifier);
    EXPECT_EQ(Modificadores(Qt::KeypadModifier), Qt::NoModifier);
    EXPECT_EQ(Modificadores(Qt::ControlModifier | Qt::AltModifier), Qt::ControlModifier | Qt::AltModifier);
    // Vertical moves go to the rows; Left, Home and F5 do not.
    for (const int tecla : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp})
        EXPECT_TRUE(VaALasFilas(tecla));
    for (const int tecla : {Qt::Key_Left, Qt::Key_Home, Qt::Key_F5}) EXPECT_FALSE(VaALasFilas(tecla));
    const struct {
        double pp, st;
        int nivel;
    } niveles[] = {{0, 5, 1}, {10, 15, 2}, {10, 4, 3}, {10, 10, 4}, {0, 0, 4}, {-1, 3, 4}};
    // Trace: a stock of 5 over a zero reorder point is level 1, 15 over 10 is level 2, and 4 under
    // 10 is level 3. Equal values, both zero, or a negative point give level 4.
    for (const auto& n : niveles) EXPECT_EQ(NivelStock(n.pp, n.st), n.nivel) << n.pp << " " << n.st;
    EXPECT_EQ(ColorVB(QString("16776960")), QColor(0, 255, 255));  // &HFFFF00 is cyan
    // Red is read from the low byte of the number, so 255 is red.
    EXPECT_EQ(ColorVB(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorVB(0), QColor(0, 0, 0));
    // A blank string gives no colour.
    EXPECT_FALSE(ColorVB(QString(" ")).isValid());
    EXPECT_FALSE(ColorVB(-2147483643).isValid());  // a system colour
    // The table is the word after "from"; with no "from", or nothing after it, the result is "".
    EXPECT_EQ(TablaDeSentencia("select * from V_TA_RUBROS order by 1 "), "V_TA_RUBROS");
    EXPECT_EQ(TablaDeSentencia("SELECT A FROM T "), "T");
    EXPECT_EQ(TablaDeSentencia("select 1 "), "");
    EXPECT_EQ(TablaDeSentencia("select * from"), "");
    // Items split on ";", "," and "|" and are compared trimmed, without quotes and ignoring case.
    // "1" does not match "10", and an empty value never matches, even where an empty item exists.
    EXPECT_TRUE(EnValoresDefault("10;20", "20"));
    EXPECT_FALSE(EnValoresDefault("10,20", "1"));
    EXPECT_FALSE(EnValoresDefault("10,,20", ""));
    EXPECT_TRUE(EnValoresDefault(" 'abc' | x", "ABC"));
}

TEST_F(VentanaConsulta, ColoresDeStock) {
    auto w = std::make_unique<Lib_FrmCons3>();
    w->CarpetaAnchos = dir.path();
    w->SQL = "select idarticulo, PUNTOPEDIDO, Stock from VT_MA_ARTICULOS";
    // "si" turns the stock colours on here, as "SI" does below.
    w->MuestraStock = "si";
    w->StkNivel1 = QString("255");
    w->StkNivel3 = QString(" ");
    w->load();
    EXPECT_EQ(w->Modelo().Nivel(0), 1);  // 0 / 5
    EXPECT_EQ(w->Modelo().Nivel(1), 0);  // 10 / 4: level 3 has no colour
    // Row 0 is level 1, whose colour 255 paints column 1 red.
    EXPECT_EQ(w->Modelo().data(w->Modelo().index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // A one-field list is never coloured.
    auto u = Abre("select idarticulo from VT_MA_ARTICULOS");
    u->MuestraStock = "SI";
    u->StkNivel1 = QString("255");
    u->Form_Load();
    // With one field there is no stock column to read, so the row stays at level 0.
    EXPECT_EQ(u->Modelo().Nivel(0), 0);
}

TEST_F(VentanaConsulta, TextosCabenConCualquierLetra) {
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(puntos);
        // Each pass runs with the desktop font at this point size.
        const pruebas::FuenteDeEscritorio fuente(puntos);
        Lib_FrmCons3 lista;
        lista.CarpetaAnchos = dir.path();
        lista.SQL = "select CODIGO, NOMBRE, CIUDAD from CLIENTES";
        lista.load();
        Lib_FrmCons3 articulos;  // the stock list shows the quantity boxes too
        articulos.CarpetaAnchos = dir.path();
        articulos.SQL = "select idarticulo, Descripcion, Stock from VT_MA_ARTICULOS";
        articulos.load();
        Lib_FrmCons3 selector;  // a picker narrower than its buttons
        selector.load();
        selector.PoneOpciones("C", {"x"}, {}, 120);
        Lib_FrmCons3 marcas;  // a picker with check marks
        marcas.load();
        marcas.PoneOpciones("Sucursales", {"Casa central", "Sucursal norte"}, {true, false}, 2400);
        // Each dialog is shown and its layout processed before its sizes are measured.
        for (QDialog* w : std::initializer_list<QDialog*>{&lista, &articulos, &selector, &marcas}) {
            w->show();
            QCoreApplication::processEvents();
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                // Hidden buttons, such as Nueva in the pickers, are skipped.
                if (!b->isVisible()) continue;
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
                EXPECT_GE(b->height(), b->sizeHint().height()) << b->objectName().toStdString();
            }
            for (QLabel* l : w->findChildren<QLabel*>()) {
                if (l->isVisible()) {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
                }
            }
            // The texts that do not fit are joined, so a failure names each one.
            EXPECT_EQ(pruebas::TextosQueNoCaben(*w).join(u'\n').toStdString(), "");
        }
    }
}
