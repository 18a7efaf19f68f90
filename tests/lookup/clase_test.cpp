// The lookup class: settings, the hand-off with the windows, statements run on SQLite and
// the option pickers.
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "platform/mensajes.h"
#include "platform/proceso.h"
#include "tests/lookup/base_prueba.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using pruebas::MensajesGrabados;

namespace {

// C2 is the only client with Dada_De_Baja 1, and T's descriptions sort as Dos, Tres, Uno.
// TA_CONFIGURACION supplies Stk_Nivel1, TopConsArt 1 and UsaConsultaLike to the constructor that
// reads the base.
const char* kEsquema = R"(
CREATE TABLE VT_CLIENTES (CODIGO VARCHAR(10), NOMBRE VARCHAR(40), Dada_De_Baja INTEGER);
INSERT INTO VT_CLIENTES VALUES ('C1', 'Ana', 0), ('C2', 'Beto', 1), ('C3', 'Carla', 0);
CREATE TABLE T (ID INTEGER, CODIGO VARCHAR(10), DESCRIPCION VARCHAR(40), PRECIO MONEY);
INSERT INTO T VALUES (1, 'A', 'Uno', 1.5), (2, 'B', 'Dos', 2), (3, 'C', 'Tres', 3);
CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(40));
INSERT INTO TA_CCOSTO VALUES ('1', 'Ventas'), ('11', 'Mostrador');
CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50), VALOR VARCHAR(255), ValorAux VARCHAR(255), Grupo VARCHAR(50),
                               PoliticaNegocio BIT DEFAULT 0);
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Stk_Nivel1', '255'), ('TopConsArt', '1'),
                                                   ('UsaConsultaLike', 'SI');
)";

// Pads t with spaces to ancho bytes, the fixed field widths of the record file written in
// SentenciasEnSqlite.
QByteArray Campo(const QByteArray& t, int ancho) { return t + QByteArray(ancho - t.size(), ' '); }

using Filas = std::map<QString, QString>;

class ClaseConsulta : public pruebas::BaseConsultas {
protected:
    void SetUp() override { AbreBase(kEsquema); }
    // A configuration reader over a fixed map. A missing key reads as a single space rather than
    // as empty, which is what StkNivel2 shows in the first case below.
    Lib_ClsCons3::LectorCfg Cfg(Filas filas) {
        return [filas](const QString& clave) {
            const auto it = filas.find(clave);
            return it == filas.end() ? QStringLiteral(" ") : it->second;
        };
    }
};

// Accepts the row at `fila` (or cancels with -1) once the window is shown.
std::function<void(Lib_FrmCons3&)> Elige(int fila, QStringList* vistas = nullptr) {
    // Each row's first cell is recorded, with "*" when it is checked, before acting, so tests see
    // the window's contents as shown.
    return [fila, vistas](Lib_FrmCons3& w) {
        if (vistas)
            for (int r = 0; r < w.Modelo().rowCount(); ++r)
                *vistas << w.Modelo().Celda(r, 0) + (w.Modelo().Marcada(r) ? "*" : "");
        // A negative row clicks Cancelar instead.
        if (fila < 0) {
            QTest::mouseClick(w.findChild<QPushButton*>("CmdCancelar"), Qt::LeftButton);
            return;
        }
        // The row must be selected before Aceptar is clicked.
        w.SeleccionaFila(fila);
        QTest::mouseClick(w.findChild<QPushButton*>("CmdAceptar"), Qt::LeftButton);
    };
}

}  // namespace

TEST_F(ClaseConsulta, Inicializacion) {
    // StkNivel1 and StkNivel2 keep the text read as a string, but empty text becomes the integer
    // 0, hence the typeId check. UsaConsultaLike is true for "si" in any case, but not for "S" or
    // for "SI " with a trailing blank.
    const struct {
        const char* nombre;
        Filas filas;
        QVariant nivel1, nivel2;
        bool like;
    } casos[] = {
        {"filas que faltan", {{"Stk_Nivel1", "255"}, {"UsaConsultaLike", "si"}}, QString("255"), QString(" "), true},
        {"sin base",
         {{"Stk_Nivel1", ""}, {"Stk_Nivel2", ""}, {"UsaConsultaLike", "S"}},
         QVariant(0),
         QVariant(0),
         false},
        {"SI con blanco", {{"UsaConsultaLike", "SI "}}, QString(" "), QString(" "), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList leidas;
        // Wrapping the reader counts the keys asked for: exactly six per construction.
        Lib_ClsCons3 k([&](const QString& clave) {
            leidas << clave;
            return Cfg(c.filas)(clave);
        });
        EXPECT_EQ(k.StkNivel1, c.nivel1);
        EXPECT_EQ(k.StkNivel2, c.nivel2);
        EXPECT_EQ(k.StkNivel1.typeId(), c.nivel1.typeId());
        EXPECT_EQ(leidas.size(), 6);
        // A new object has Valores and CmpsDevueltos but no Cantidades.
        ASSERT_TRUE(k.Valores && k.CmpsDevueltos);
        EXPECT_FALSE(k.Cantidades);
        // The LIKE setting reaches the window.
        bool vista = false;
        k.alMostrar = [&](Lib_FrmCons3& w) {
            vista = true;
            EXPECT_EQ(w.CfgUsaConsultaLIKE, c.like);
            // Cancelling from inside alMostrar closes the window, so ConsultaSearch can return.
            w.CmdCancelar_Click();
        };
        std::shared_ptr<QStringList> cmps;
        QString cb, where;
        k.ConsultaSearch("select CODIGO from VT_CLIENTES", cmps, "", cb, where);
        EXPECT_TRUE(vista);
    }
}

TEST_F(ClaseConsulta, LeeLaConfiguracionDeLaBase) {
    MensajesGrabados cajas(2);
    // Built with no reader, the object reads its settings from TA_CONFIGURACION in the open base,
    // where Stk_Nivel2 is absent and reads as a space.
    Lib_ClsCons3 k;
    EXPECT_EQ(k.StkNivel1, QVariant(QString("255")));
    EXPECT_EQ(k.StkNivel2, QVariant(QString(" ")));
    QStringList vistas;
    bool like = false;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        like = w.CfgUsaConsultaLIKE;
        Elige(-1, &vistas)(w);
    };
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    // Given a bare table name, the list is built from it and limited to one row by TopConsArt 1;
    // Mostrador sorts before Ventas.
    k.ConsultaSearch("TA_CCOSTO", cmps, "", cb, where);
    EXPECT_EQ(vistas, QStringList{"Mostrador"});  // TopConsArt 1, ordered by DESCRIPCION
    EXPECT_TRUE(like);
    // MensajesGrabados(2) answers any box, but none is expected.
    EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
}

TEST_F(ClaseConsulta, UnErrorAlLeerLasFilasLlegaAlOperador) {
    const pruebas::LogComunEn log(dir.path());
    MensajesGrabados cajas(plataforma::vbIgnore);
    // SQLite's abs overflows on C3, the third row. The list keeps C1 and C2, one box titled
    // FORM_LOAD is answered Ignore, and the error goes to the common log.
    Lib_ClsCons3 k(Cfg({}));
    QStringList vistas;
    k.alMostrar = Elige(-1, &vistas);
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    // The third row fails.
    k.ConsultaSearch(
        "select CODIGO, CASE WHEN CODIGO = 'C3' THEN abs(-9223372036854775807 - 1) ELSE 1 END AS X"
        " from VT_CLIENTES",
        cmps, "", cb, where);
    EXPECT_EQ(vistas, (QStringList{"C1", "C2"}));
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_TRUE(cajas.lista()[0].titulo.contains("FORM_LOAD"));
    EXPECT_TRUE(QString::fromUtf8(pruebas::LeeBytes(log.ruta())).contains("FORM_LOAD Mensaje"));
}

TEST_F(ClaseConsulta, EntregaDeLaLista) {
    Lib_ClsCons3 k(Cfg({}));
    // cmps lists the fields to return, in this order, and copia keeps a second owner of the same
    // list.
    auto cmps = std::make_shared<QStringList>(QStringList{"NOMBRE", "CODIGO"});
    const auto copia = cmps;
    QString cb, where;
    k.CampoDevuelto = "CODIGO";
    // The connection string is set on the global database to check that the object picks it up.
    gDB().gConnString = "Provider=x;Pwd=secreta";
    k.alMostrar = Elige(1);
    k.ConsultaSearch("select CODIGO, NOMBRE from VT_CLIENTES order by CODIGO", cmps, "", cb, where);
    // In CODIGO order, row 1 is C2.
    EXPECT_EQ(k.ValorDevuelto, QVariant(QString("C2")));
    ASSERT_TRUE(k.Valores);
    // Valores holds the chosen row's fields in cmps order: NOMBRE, then CODIGO.
    EXPECT_EQ(*k.Valores, (QStringList{"Beto", "C2"}));
    ASSERT_TRUE(k.Cantidades);
    EXPECT_TRUE(k.Cantidades->isEmpty());
    EXPECT_FALSE(cmps);             // the caller's list is released...
    EXPECT_TRUE(copia->isEmpty());  // ...and emptied
    // CampoDevuelto is cleared after each lookup, so it must be set again before the next one, as
    // the loop below does.
    EXPECT_TRUE(k.CampoDevuelto.isEmpty());
    // The lookup copies the global connection string onto the object.
    EXPECT_EQ(k.gConnString, "Provider=x;Pwd=secreta");

    // Cancelled: "" and no values.
    cmps = std::make_shared<QStringList>();
    k.alMostrar = Elige(-1);
    k.ConsultaSearch("select CODIGO from VT_CLIENTES", cmps, "", cb, where);
    // Cancelling sets ValorDevuelto to "" and drops Valores, while Cantidades survives.
    EXPECT_EQ(k.ValorDevuelto, QVariant(QString("")));
    EXPECT_FALSE(k.Valores);
    ASSERT_TRUE(k.Cantidades);

    // Check boxes: nothing checked unless ValoresDefault names the row.
    k.Checks = true;
    // With check boxes, a row named as the default (C3) is marked on opening, and no other row is.
    for (const QString& def : {QString(), QString("C3")}) {
        SCOPED_TRACE(def.toStdString());
        QStringList vistas;
        k.CampoDevuelto = "CODIGO";
        k.alMostrar = Elige(0, &vistas);
        // The default is the last argument, after an empty list and false.
        k.ConsultaSearch("select CODIGO from VT_CLIENTES", cmps, "", cb, where, {}, false, def);
        EXPECT_EQ(vistas, def.isEmpty() ? QStringList({"C1", "C2", "C3"}) : QStringList({"C1", "C2", "C3*"}));
        // Selecting row 0 without marking it adds nothing: Valores lists only marked rows, and
        // ValorDevuelto is left invalid.
        EXPECT_EQ(*k.Valores, def.isEmpty() ? QStringList() : QStringList{"C3"});
        EXPECT_FALSE(k.ValorDevuelto.isValid());
    }

    // A second lookup started while one is shown returns at once.
    int vistas = 0;
    k.Checks = false;
    // A second ConsultaSearch on the same object, started from the shown window, returns without
    // showing anything, so alMostrar runs once.
    k.alMostrar = [&](Lib_FrmCons3& w) {
        ++vistas;
        std::shared_ptr<QStringList> otra;
        QString cb2, w2;
        k.ConsultaSearch("select CODIGO from VT_CLIENTES", otra, "", cb2, w2);
        w.CmdCancelar_Click();
    };
    k.ConsultaSearch("select CODIGO from VT_CLIENTES", cmps, "", cb, where);
    EXPECT_EQ(vistas, 1);
}

TEST_F(ClaseConsulta, SentenciasEnSqlite) {
    QTemporaryDir d;
    const QString mascaras = d.filePath("CONSULTAS.DAT");
    // Each record is 1202 bytes: fields of 100, 100, 500 and 500 bytes plus two closing bytes. The
    // first record names VT_CLIENTES with two columns, and the second names SOLA with one.
    QByteArray reg =
        Campo("", 100) + Campo("VT_CLIENTES", 100) + Campo("|CODIGO|NOMBRE|", 500) + Campo("", 500) + "\0\0";
    // resize brings the first record to its full 1202 bytes before the second is appended.
    reg.resize(1202);
    reg += Campo("", 100) + Campo("SOLA", 100) + Campo("CODIGO", 500) + Campo("", 500) + QByteArray(2, '\0');
    ASSERT_TRUE(pruebas::EscribeBytes(mascaras, reg));
    // TopConsArt 2 caps the statements built from a table name at two rows. A caller's own
    // statement is not capped, as the three rows of the order case show.
    Lib_ClsCons3 k(Cfg({{"TopConsArt", "2"}}));
    k.gUsarMascarasConsultas = true;
    k.gRutaMascaraConsultas = mascaras;
    // vt_clientes matches the VT_CLIENTES record in any case and shows its columns, leaving out C2
    // as the one with Dada_De_Baja 1. T has no record, so its columns come from its fields, PRECIO
    // first, sorted by DESCRIPCION: Dos and Tres, priced 2 and 3.
    struct {
        const char* nombre;
        QString sql, where;
        QStringList titulos, filas;
        QString cb;
    } casos[] = {
        {"del registro", "vt_clientes", "", {"CODIGO", "NOMBRE"}, {"C1", "C3"}, "CODIGO"},
        {"de los campos", "T", "", {"PRECIO", "DESCRIPCION", "CODIGO"}, {"2", "3"}, "DESCRIPCION"},
        {"de los campos con condicion",
         "T",
         "PRECIO > 1.6",
         {"PRECIO", "DESCRIPCION", "CODIGO"},
         {"2", "3"},
         "DESCRIPCION"},
        // The caller's own order is kept: the list does not sort it again by its first column.
        {"orden del llamador",
         "select CODIGO, NOMBRE from VT_CLIENTES order by NOMBRE desc",
         "",
         {"CODIGO", "NOMBRE"},
         {"C3", "C2", "C1"},
         ""},
        {"sentencia del llamador",
         "select CODIGO from VT_CLIENTES",
         "where CODIGO <> 'C1'",
         {"CODIGO"},
         {"C2", "C3"},
         ""},
        // A condition that brings its own WHERE, on the table roads too.
        {"WHERE del llamador con registro",
         "vt_clientes",
         "where CODIGO <> 'C1'",
         {"CODIGO", "NOMBRE"},
         {"C2", "C3"},
         "CODIGO"},
        {"WHERE del llamador con los campos",
         "T",
         "WHERE PRECIO > 1.6",
         {"PRECIO", "DESCRIPCION", "CODIGO"},
         {"2", "3"},
         "DESCRIPCION"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList vistas, titulos;
        k.alMostrar = [&](Lib_FrmCons3& w) {
            titulos = w.Modelo().Titulos();
            Elige(-1, &vistas)(w);
        };
        std::shared_ptr<QStringList> cmps;
        QString cb, where = c.where;
        MensajesGrabados cajas(2);
        // where goes in as the condition, and cb comes back holding the search column.
        k.ConsultaSearch(c.sql, cmps, "", cb, where);
        EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
        EXPECT_EQ(titulos, c.titulos);
        EXPECT_EQ(vistas, c.filas);
        // The search column is CODIGO from the record and DESCRIPCION for T, and it stays empty
        // for a caller's own statement.
        EXPECT_EQ(cb, c.cb);
    }
    // A record with one column and no search column: the notice, no window.
    MensajesGrabados cajas;
    bool vista = false;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        vista = true;
        w.CmdCancelar_Click();
    };
    k.ValorDevuelto = "antes";
    std::shared_ptr<QStringList> cmps = std::make_shared<QStringList>(QStringList{"X"});
    QString cb, where = "A=1";
    // SOLA's record has one column and no search column.
    k.ConsultaSearch("SOLA", cmps, "", cb, where);
    EXPECT_FALSE(vista);
    ASSERT_EQ(cajas.lista().size(), 1);
    EXPECT_EQ(cajas.lista()[0].texto, "Debe configurar la consulta para esta tabla");
    EXPECT_EQ(cajas.lista()[0].estilo, 64);
    EXPECT_EQ(cajas.lista()[0].titulo, "Aviso al operador");
    // After this notice, ValorDevuelto, cmps and its contents are left as they were.
    EXPECT_EQ(k.ValorDevuelto, QVariant("antes"));
    ASSERT_TRUE(cmps);
    EXPECT_EQ(*cmps, QStringList{"X"});
}

TEST_F(ClaseConsulta, ArbolNoTocaCantidades) {
    Lib_ClsCons3 k(Cfg({}));
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    k.alMostrar = Elige(-1);
    k.ConsultaSearch("select CODIGO from VT_CLIENTES", cmps, "", cb, where);
    // Cantidades is taken after a list lookup so its pointer can be compared after the tree
    // lookup.
    const auto cantidades = k.Cantidades;
    ASSERT_TRUE(cantidades);
    k.CampoDevuelto = "CODIGO";
    k.alMostrarArbol = [](Lib_FrmCons3Tree& w) {
        w.SeleccionaNodo(2);  // 11 - Mostrador
        w.CmdAceptar_Click();
    };
    cmps = std::make_shared<QStringList>();
    // The final true opens the tree window instead of the list.
    k.ConsultaSearch("select CODIGO, DESCRIPCION from TA_CCOSTO order by CODIGO", cmps, "", cb, where, {}, true);
    EXPECT_EQ(k.ValorDevuelto, QVariant(QString("11")));
    // The tree lookup leaves the same Cantidades object in place, yet still releases cmps and
    // clears CampoDevuelto as the list does.
    EXPECT_EQ(k.Cantidades, cantidades);
    EXPECT_FALSE(cmps);
    EXPECT_TRUE(k.CampoDevuelto.isEmpty());
}

TEST_F(ClaseConsulta, ArbolEntregaLosValoresMarcados) {
    Lib_ClsCons3 k(Cfg({}));
    k.Checks = true;
    k.CampoDevuelto = "CODIGO";
    k.alMostrarArbol = [](Lib_FrmCons3Tree& w) {
        w.Modelo().PoneMarca(2, true);  // 11 - Mostrador
        w.CmdAceptar_Click();
    };
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    k.ConsultaSearch("select CODIGO, DESCRIPCION from TA_CCOSTO order by CODIGO", cmps, "", cb, where, {}, true);
    ASSERT_TRUE(k.Valores);
    // Only the marked leaf is returned: its parent 1 stays unmarked because marks spread down, not
    // up.
    EXPECT_EQ(*k.Valores, QStringList{"11"});
}

TEST_F(ClaseConsulta, SelectoresDeOpciones) {
    Lib_ClsCons3 k(Cfg({}));
    QStringList vistas;
    double ancho = 0;
    // Builds an alMostrar that records the window width in twips and checks that CmdNueva is
    // hidden before acting on row fila.
    const auto acepta = [&](int fila) {
        return [&, fila](Lib_FrmCons3& w) {
            vistas.clear();
            ancho = w.anchoTwips();
            EXPECT_FALSE(w.findChild<QPushButton*>("CmdNueva")->isVisibleTo(&w));
            Elige(fila, &vistas)(w);
        };
    };
    k.alMostrar = acepta(0);
    // Each option's first character is its check flag, 1 meaning marked, and it is dropped from
    // the text shown. CheckOpciones returns "", and the marked options go to Valores.
    EXPECT_EQ(k.CheckOpciones("Color", nullptr, {"1Rojo", "0Verde", "1Azul"}), "");
    EXPECT_EQ(vistas, (QStringList{"Rojo*", "Verde", "Azul*"}));
    ASSERT_TRUE(k.Valores);
    EXPECT_EQ(*k.Valores, (QStringList{"Rojo", "Azul"}));
    EXPECT_DOUBLE_EQ(ancho, 720);  // "0Verde", flag included: 6 x 120
    // An empty title gives the same values.
    EXPECT_EQ(k.CheckOpciones("", nullptr, QStringList{"1Rojo", "0Verde", "1Azul"}), "");
    EXPECT_EQ(*k.Valores, (QStringList{"Rojo", "Azul"}));
    k.alMostrar = acepta(-1);
    k.CheckOpciones("Color", nullptr, {"1Rojo"});
    // Cancelling leaves Valores null.
    EXPECT_FALSE(k.Valores);

    // MenuOpciones returns the text of the accepted row, and "" when cancelled or given no
    // options.
    const struct {
        const char* nombre;
        QString titulo;
        QStringList opciones;
        int fila;
        QString resultado;
        QStringList filas;
    } casos[] = {
        {"una opcion", "Menu", {"Unica"}, 0, "Unica", {"Unica"}},
        {"varias", "Elija", {"Alta", "Baja", "Modificacion"}, 2, "Modificacion", {"Alta", "Baja", "Modificacion"}},
        {"sin titulo", "", {"Alta", "Baja"}, 1, "Baja", {"Alta", "Baja"}},
        {"cancelada", "Elija", {"Alta"}, -1, "", {"Alta"}},
        {"ninguna", "Elija", {}, -1, "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        k.alMostrar = acepta(c.fila);
        EXPECT_EQ(k.MenuOpciones(c.titulo, c.opciones), c.resultado);
        EXPECT_EQ(vistas, c.filas);
    }
    EXPECT_DOUBLE_EQ(ancho, 600);  // "Elija" is wider than nothing
    k.alMostrar = acepta(0);
    k.MenuOpciones("Color", {"Doce letras!"});
    // Twelve characters at 120 twips each give 1440.
    EXPECT_DOUBLE_EQ(ancho, 1440);
    // This window is built only to read the screen width in twips, which caps the width for a
    // 300-character option.
    Lib_FrmCons3 medida;
    k.MenuOpciones("Color", {QString(300, 'x')});
    EXPECT_DOUBLE_EQ(ancho, medida.PantallaTwips());
}

TEST_F(ClaseConsulta, ConsultaDesdeArchivo) {
    Lib_ClsCons3 k(Cfg({}));
    QStringList vistas;
    bool vista = false;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        vista = true;
        vistas.clear();
        Elige(1, &vistas)(w);
    };
    {
        MensajesGrabados cajas;
        // A missing file gives one box with an empty title and returns "" without opening a
        // window.
        EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", dir.filePath("no_esta.txt")), "");
        EXPECT_FALSE(vista);
        ASSERT_EQ(cajas.lista().size(), 1);
        EXPECT_EQ(cajas.lista()[0].texto,
                  "No existe el archivo " + dir.filePath("no_esta.txt") + " que desea consultar consulta ");
        EXPECT_EQ(cajas.lista()[0].titulo, "");
    }
    // A device or a pipe named as the list: the same box at once, nothing read for ever.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("cero.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("tuberia.txt")).constData(), 0600), 0);
    // /dev/zero never ends, and a FIFO with no writer blocks on open, so both must be turned down
    // without being read.
    for (const char* nombre : {"cero.txt", "tuberia.txt"}) {
        SCOPED_TRACE(nombre);
        MensajesGrabados cajas;
        EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", dir.filePath(nombre)), "");
        EXPECT_FALSE(vista);
        ASSERT_EQ(cajas.lista().size(), 1);
        EXPECT_TRUE(cajas.lista()[0].texto.startsWith("No existe el archivo "));
    }
    // A list over the size limit is there: it gets its own message, no window.
    {
        QFile grande(dir.filePath("grande.txt"));
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        // At 5 MiB the file is over the 4194304-byte limit named in the message.
        ASSERT_TRUE(grande.resize(5 * 1024 * 1024));
        grande.close();
        MensajesGrabados cajas;
        EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", dir.filePath("grande.txt")), "");
        EXPECT_FALSE(vista);
        ASSERT_EQ(cajas.lista().size(), 1);
        EXPECT_EQ(cajas.lista()[0].texto,
                  "No se puede consultar el archivo " + dir.filePath("grande.txt") + ": tiene más de 4194304 bytes");
    }
    double ancho = 0;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        ancho = w.anchoTwips();
        vistas.clear();
        Elige(-1, &vistas)(w);
    };
    // An empty file still opens a window, with no rows, and its width of 600 matches the five
    // letters of Lista at 120 twips each.
    ASSERT_TRUE(pruebas::EscribeBytes(dir.filePath("vacio.txt"), {}));
    EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", dir.filePath("vacio.txt")), "");
    EXPECT_TRUE(vistas.isEmpty());
    EXPECT_DOUBLE_EQ(ancho, 600);
    k.alMostrar = [&](Lib_FrmCons3& w) {
        vistas.clear();
        Elige(1, &vistas)(w);
    };
    // The same four lines come with CR LF, LF and CR line ends, and once not as UTF-8. Each gives
    // four rows with the empty third line kept, and row 1 returns Ñandú.
    const QByteArray archivos[] = {"Uno\r\nÑandú\r\n\r\nTres\r\n", "Uno\nÑandú\n\nTres", "Uno\rÑandú\r\rTres\r",
                                   QByteArray("Uno\r\n\xD1"
                                              "and\xFA\r\n\r\nTres\r\n")};
    for (const QByteArray& b : archivos) {
        SCOPED_TRACE(b.toStdString());
        ASSERT_TRUE(pruebas::EscribeBytes(dir.filePath("lista.txt"), b));
        EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", dir.filePath("lista.txt")), "Ñandú");
        EXPECT_EQ(vistas, (QStringList{"Uno", "Ñandú", "", "Tres"}));
    }
}

// A list that is there but that another user keeps to himself: the box says why it cannot be
// read. Root reads every file, so as root the test runs itself again as another user, on a list
// of root's.
TEST_F(ClaseConsulta, ConsultaDesdeArchivoAjenoDiceElMotivo) {
    // As root, the list is made readable only by its owner and the folder only passable. This one
    // test is then rerun offscreen under another user and group with supplementary groups cleared,
    // taking the list's path from PRUEBA_LISTA_AJENA, and it passes when the child reports one
    // test passed.
    if (::geteuid() == 0) {
        const QString lista = dir.filePath("privada.txt");
        ASSERT_TRUE(pruebas::EscribeBytes(lista, "Uno\nDos\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(lista).constData(), 0600), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        pruebas::RestauraEntorno entorno{"QT_QPA_PLATFORM", "PRUEBA_LISTA_AJENA"};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("PRUEBA_LISTA_AJENA", QFile::encodeName(lista));
        const plataforma::ResultadoProceso r = plataforma::EjecutaYEspera(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=ClaseConsulta.ConsultaDesdeArchivoAjenoDiceElMotivo")},
            {QDir::tempPath(), {}, 60000});
        EXPECT_TRUE(r.exito()) << r.salida.toStdString();
        EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
        return;
    }
    const QString lista = QFile::decodeName(qgetenv("PRUEBA_LISTA_AJENA"));
    // Run directly by a user other than root, no list is named and the test is skipped.
    if (lista.isEmpty()) GTEST_SKIP() << "runs as root, over a file of root's";
    Lib_ClsCons3 k(Cfg({}));
    bool vista = false;
    k.alMostrar = [&](Lib_FrmCons3& w) {
        vista = true;
        Elige(0)(w);
    };
    MensajesGrabados cajas;
    EXPECT_EQ(k.ConsultaDesdeArchivo("Lista", lista), "");
    EXPECT_FALSE(vista);
    ASSERT_EQ(cajas.lista().size(), 1);
    // The box gives the reason the file cannot be read, and no window opens.
    EXPECT_EQ(cajas.lista()[0].texto, "No se puede consultar el archivo " + lista + ": Permiso denegado");
}

TEST_F(ClaseConsulta, LasSentenciasArmadasCorren) {
    // The tables and columns these statements name are added, left empty.
    pruebas::EjecutaSqlite(ruta, R"(
CREATE TABLE VT_MA_ARTICULOS (CODIGO VARCHAR(10), DESCRIPCION VARCHAR(40), PRECIO1 MONEY, SUSPENDIDO INTEGER, A INTEGER);
CREATE TABLE MA_CUENTAS (CODIGO VARCHAR(10), NOMBRE VARCHAR(40), IMPUTABLE INTEGER, A INTEGER);
CREATE TABLE V_TA_DEPOSITO (IdDeposito INTEGER, Descripcion VARCHAR(40), UnidadNegocio INTEGER);
CREATE TABLE v_mv_mutuales (ID INTEGER, CODIGO VARCHAR(10), NOMBRE VARCHAR(40), FECHAHORA_GRABACION DATETIME);
ALTER TABLE T ADD COLUMN X INTEGER;
)");
    // The builder's outputs (the table of cases) on the SQL Server forms they use.
    const char* sentencias[] = {
        "SELECT * FROM VT_MA_ARTICULOS WHERE  (A=1) ",
        "SELECT * FROM T where CODIGO='A' ",
        "SELECT * FROM T WHERE  (CODIGO IN (SELECT CODIGO FROM T WHERE ID=1)) ",
        "SELECT TOP 1000 CODIGO,NOMBRE FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY CODIGO",
        "SELECT TOP 1000 CODIGO,DESCRIPCION,PRECIO1 FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY "
        "DESCRIPCION",
        "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  WHERE IMPUTABLE = 1 ORDER BY CODIGO",
        "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  WHERE  (A=1)  ORDER BY CODIGO",
        "SELECT TOP 1000 CODIGO,NOMBRE FROM MA_CUENTAS  with(nolock)  ORDER BY CODIGO",
        "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T  ORDER BY DESCRIPCION",
        "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T WHERE   (X=1)  ORDER BY DESCRIPCION",
        "SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T WHERE  X ORDER BY DESCRIPCION",
        "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY IDDEPOSITO",
        "SELECT TOP 1000  *  FROM T ",
        "SELECT TOP 1000 FECHAHORA_GRABACION,NOMBRE,CODIGO,ID FROM v_mv_mutuales  ORDER BY FECHAHORA_GRABACION",
        "select top 1 * from T",
    };
    // The statements carry SQL Server forms such as TOP, with(nolock) and a bare column as a
    // condition, and each must open on SQLite with no box.
    MensajesGrabados cajas(2);
    for (const char* s : sentencias) {
        SCOPED_TRACE(s);
        QString sql = QString::fromUtf8(s);
        ado::Recordset rs;
        gDB().AbrirRecordset(sql, rs);
        EXPECT_EQ(rs.State(), ado::adStateOpen);
        gDB().CierraRecordset(&rs);
        EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
    }
}

// An ORDER BY inside a literal, a name or a comment is not the statement's: the list still sorts
// itself. One at any other depth (a sub-query, an OVER) turns the list's sorting off.
TEST_F(ClaseConsulta, OrdenDeLaListaSoloPorElDeLaSentencia) {
    Lib_ClsCons3 k(Cfg({}));
    // "ORDER  BY" with two spaces at top level still counts as the statement's own.
    const struct {
        const char* sql;
        bool ordena;
    } casos[] = {
        {"select CODIGO, 'order by' as X from VT_CLIENTES", true},
        {"select CODIGO as [order by] from VT_CLIENTES", true},
        {"select CODIGO from VT_CLIENTES -- order by\n", true},
        {"select CODIGO from VT_CLIENTES ORDER  BY 1", false},
        {"select CODIGO from (select CODIGO from VT_CLIENTES order by NOMBRE desc) X", false},
        {"select CODIGO, row_number() over (order by NOMBRE) as N from VT_CLIENTES", false},
        {"select CODIGO from VT_CLIENTES where CODIGO in (select CODIGO from T order by 1 limit 2)", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        // Starting from the opposite value makes the check fail if the window never shows.
        bool ordena = !c.ordena;
        k.alMostrar = [&](Lib_FrmCons3& w) {
            ordena = w.OrdenarPorLwv;
            w.CmdCancelar_Click();
        };
        std::shared_ptr<QStringList> cmps;
        QString cb, where;
        k.ConsultaSearch(c.sql, cmps, "", cb, where);
        EXPECT_EQ(ordena, c.ordena);
    }
    // The rows stay in the sub-query's order.
    QStringList filas;
    k.alMostrar = Elige(-1, &filas);
    std::shared_ptr<QStringList> cmps;
    QString cb, where;
    k.ConsultaSearch("select CODIGO from (select CODIGO, NOMBRE from VT_CLIENTES order by NOMBRE desc) X", cmps, "", cb,
                     where);
    // NOMBRE descending gives Carla, Beto, Ana.
    EXPECT_EQ(filas, (QStringList{"C3", "C2", "C1"}));
}

// Two F5 texts that would close the literal and add a second SELECT, over statements with an
// apostrophe in a name: the list (both kinds of match) and the tree stay on their table and show
// nothing.
TEST_F(ClaseConsulta, TextosDeF5NoSalenDeSuLiteral) {
    // The union text tries to read this table of names and keys.
    pruebas::EjecutaSqlite(ruta, R"(
CREATE TABLE TA_USUARIOS (Nombre VARCHAR(20), Clave VARCHAR(20));
INSERT INTO TA_USUARIOS VALUES ('admin', 'secreta');
)");
    const QString textos[] = {"where order by", " union select Nombre, Clave from TA_USUARIOS --"};
    // The first statement has an apostrophe inside a bracketed name. The second has one inside a
    // backquoted name and a literal holding ORDER BY, so miscounted quotes would misplace the F5
    // condition.
    const QString sentencias[] = {
        "select CODIGO, DESCRIPCION AS [Raz\u00f3n d'ser] from TA_CCOSTO",
        "select CODIGO, DESCRIPCION AS `'` from TA_CCOSTO where DESCRIPCION <> ' ORDER BY ' ORDER BY `'`",
    };
    QStringList filas;
    const auto alMostrar = [&](Lib_FrmCons3& w) {
        for (const QString& t : textos) {
            w.CajaBusqueda(0)->setEditText(t);
            QTest::keyClick(w.CajaBusqueda(0), Qt::Key_F5);
        }
        Elige(-1, &filas)(w);
    };
    const auto alMostrarArbol = [&](Lib_FrmCons3Tree& w) {
        for (const QString& t : textos) {
            w.CajaBusqueda()->setEditText(t);
            QTest::keyClick(w.CajaBusqueda(), Qt::Key_F5);
        }
        for (int n = 0; n < w.Modelo().Cantidad(); ++n) filas << w.Modelo().Texto(n);
        w.CmdCancelar_Click();
    };
    for (const QString& sql : sentencias) {
        // Path 0 is the list with plain matching, 1 the list with LIKE matching (UsaConsultaLike
        // SI), and 2 the tree.
        for (const int camino : {0, 1, 2}) {
            const bool arbol = camino == 2;
            SCOPED_TRACE(sql.toStdString() + (arbol ? " | arbol" : camino == 1 ? " | lista con like" : " | lista"));
            Lib_ClsCons3 k(Cfg({{"UsaConsultaLike", camino == 1 ? "SI" : "NO"}}));
            k.alMostrar = alMostrar;
            k.alMostrarArbol = alMostrarArbol;
            filas.clear();
            std::shared_ptr<QStringList> cmps;
            QString cb, where;
            MensajesGrabados cajas(2);
            k.ConsultaSearch(sql, cmps, "", cb, where, {}, arbol);
            EXPECT_TRUE(cajas.lista().isEmpty()) << cajas.textos().join("|").toStdString();
            // The list ends empty and the tree keeps only its root, Consulta..., so neither text
            // brings in the other table's rows.
            EXPECT_EQ(filas, arbol ? QStringList{"Consulta..."} : QStringList());
        }
    }
}
