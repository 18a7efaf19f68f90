// The folder picker, the search walk's edges, the serial-port form and the windows' layouts.
#include "installer/FrmDir.h"
#include "installer/FrmInstaladorExe.h"
#include "installer/FrmMvVentas.h"
#include "installer/busqueda_raices.h"
#include "tests/support/apoyo.h"
#include "tests/support/textos_caben.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Selector fixture: SetUp builds the trees A (uno/sub, dos, the hidden .oculta) and B (tres) in a
// private temporary folder and makes A and B the search roots, which the picker offers as its two
// drives; raices_ puts the earlier roots back when the test ends.
class Selector : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* c : {"A/uno/sub", "A/dos", "A/.oculta", "B/tres"})
            QDir(d.path()).mkpath(QString::fromLatin1(c));
        instalador::FijaRaicesBusqueda({ruta("A"), ruta("B")});
    }
    QString ruta(const QString& r) const { return d.path() + u'/' + r; }
    // Abre finds the one row whose text ends with `fin` and emits itemActivated on it, as a double
    // click would; a failed ASSERT here returns only from this helper, so the test goes on and
    // fails on its next check.
    static void Abre(DirList* l, const QString& fin) {
        const auto filas = l->findItems(fin, Qt::MatchEndsWith);
        ASSERT_EQ(filas.size(), 1) << fin.toStdString();
        Q_EMIT l->itemActivated(filas[0]);
    }
    // Rows in display order, with their leading spaces, so the expected lists below check both
    // order and the indentation by depth.
    static QStringList Filas(DirList* l) {
        QStringList s;
        for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
        return s;
    }
    QTemporaryDir d;
    pruebas::Restaura raices_{instalador::FijaRaicesBusqueda};
};

}  // namespace

// Aceptar copies the folder that is open, not the highlighted one, into SelPath; Cancelar empties
// SelPath even after an earlier Aceptar.
TEST_F(Selector, AceptarDaLaCarpetaAbiertaYCancelarNada) {
    FrmDir f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Seleccione un directorio"));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Disco:"));
    auto* lista = f.findChild<DirList*>(QStringLiteral("Dir1"));
    auto* lbl = f.findChild<QLabel*>(QStringLiteral("LblDir"));
    auto* unidades = f.findChild<QComboBox*>(QStringLiteral("Drive1"));
    ASSERT_EQ(unidades->count(), 2);
    EXPECT_EQ(unidades->currentIndex(), 0);  // the working folder is on neither: the first
    EXPECT_EQ(lista->path(), ruta("A"));
    EXPECT_EQ(lbl->text(), ruta("A"));
    // The root, then its subfolders by name; hidden ones left out.
    EXPECT_EQ(Filas(lista), (QStringList{ruta("A"), "  dos", "  uno"}));

    // After opening uno the list holds the root, then uno, then only uno's subfolder: dos is no
    // longer listed.
    Abre(lista, QStringLiteral("uno"));
    EXPECT_EQ(lista->path(), ruta("A/uno"));
    EXPECT_EQ(lbl->text(), ruta("A/uno"));
    EXPECT_EQ(Filas(lista), (QStringList{ruta("A"), "  uno", "    sub"}));
    // A highlighted row is not opened: Aceptar gives the open folder.
    lista->setCurrentRow(2);
    f.findChild<QPushButton*>(QStringLiteral("CmdAceptar"))->click();
    EXPECT_EQ(f.SelPath, ruta("A/uno"));
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // Going up through an ancestor row, then Cancelar: nothing.
    Abre(lista, QStringLiteral("sub"));
    Abre(lista, ruta("A"));
    EXPECT_EQ(lista->path(), ruta("A"));
    // SelPath still holds A/uno from the Aceptar above, so an empty value proves that Cancelar
    // clears it.
    f.findChild<QPushButton*>(QStringLiteral("CmdCancelar"))->click();
    EXPECT_EQ(f.SelPath, QString());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

// From the keyboard: Enter opens the highlighted folder, as a double click does, and leaves the
// picker open; Aceptar then takes the folder opened.
TEST_F(Selector, EnterAbreLaCarpetaResaltada) {
    // The picker is shown and the list focused, so the key events reach the list as they would
    // from the keyboard.
    FrmDir f;
    auto* lista = f.findChild<DirList*>(QStringLiteral("Dir1"));
    f.show();
    lista->setFocus();
    const struct {
        const char* resaltada;
        QString abierta;
    } pasos[] = {{"uno", ruta("A/uno")}, {"sub", ruta("A/uno/sub")}};
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.resaltada);
        const auto filas = lista->findItems(QString::fromLatin1(p.resaltada), Qt::MatchEndsWith);
        ASSERT_EQ(filas.size(), 1);
        lista->setCurrentItem(filas[0]);
        // Each Return opens the highlighted folder; the second step finds sub only because the
        // first step opened uno.
        QTest::keyClick(lista, Qt::Key_Return);
        EXPECT_EQ(lista->path(), p.abierta);
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("LblDir"))->text(), p.abierta);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.SelPath, QString());
    }
    QTest::keyClick(lista, Qt::Key_Enter);  // the keypad's Enter, on the open folder: stays
    EXPECT_TRUE(f.isVisible());
    f.findChild<QPushButton*>(QStringLiteral("CmdAceptar"))->click();
    EXPECT_EQ(f.SelPath, ruta("A/uno/sub"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// Enter with no folder highlighted (the only drive cannot be listed: the list is empty)
// chooses nothing.
TEST_F(Selector, EnterSinCarpetaResaltadaNoEligeNada) {
    // The only root does not exist, so the one drive lists nothing and no row can be current.
    instalador::FijaRaicesBusqueda({ruta("no-existe")});
    FrmDir f;
    auto* lista = f.findChild<DirList*>(QStringLiteral("Dir1"));
    ASSERT_EQ(lista->count(), 0);
    ASSERT_EQ(lista->currentItem(), nullptr);
    f.show();
    lista->setFocus();
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(tecla);
        // Both Return and the keypad Enter leave SelPath and the list's path empty.
        QTest::keyClick(lista, tecla);
        EXPECT_EQ(f.SelPath, QString());
        EXPECT_EQ(lista->path(), QString());
    }
}

TEST_F(Selector, CambioDeUnidadYEscape) {
    FrmDir f;
    auto* lista = f.findChild<DirList*>(QStringLiteral("Dir1"));
    auto* unidades = f.findChild<QComboBox*>(QStringLiteral("Drive1"));
    Abre(lista, QStringLiteral("uno"));
    // Index 1 is root B: changing the drive lists B even though A/uno was open.
    unidades->setCurrentIndex(1);
    EXPECT_EQ(lista->path(), ruta("B"));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("LblDir"))->text(), ruta("B"));
    // A drive that cannot be read leaves the list where it was.
    instalador::FijaRaicesBusqueda({ruta("A"), ruta("no-existe")});
    FrmDir g;
    auto* lista2 = g.findChild<DirList*>(QStringLiteral("Dir1"));
    g.findChild<QComboBox*>(QStringLiteral("Drive1"))->setCurrentIndex(1);
    EXPECT_EQ(lista2->path(), ruta("A"));
    // setPath reports false for a folder that does not exist and keeps the list on A.
    EXPECT_FALSE(lista2->setPath(ruta("A/no-existe")));
    EXPECT_EQ(lista2->path(), ruta("A"));
    if (::geteuid() != 0) {  // root reads any folder
        QDir(ruta("A/cerrada")).mkpath(".");
        // With no permission bits the folder cannot be listed, so setPath must refuse it.
        QFile::setPermissions(ruta("A/cerrada"), {});
        EXPECT_FALSE(lista2->setPath(ruta("A/cerrada")));
        EXPECT_EQ(lista2->path(), ruta("A"));
        // Owner permissions come back so that the temporary folder can be removed at the end.
        QFile::setPermissions(ruta("A/cerrada"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Escape acts as Cancelar.
    f.SelPath = QStringLiteral("x");
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.SelPath, QString());
}

// The file name matches in any case and is found two levels down; a stop flag already set, a
// missing root or a folder with the same name each give an empty result.
TEST_F(Selector, BusquedaParadaYRaizDeUnaRuta) {
    pruebas::EscribeBytes(ruta("A/uno/sub/KX555RT.EXE"), "x");
    EXPECT_EQ(instalador::BuscaBajo(ruta("A"), QStringLiteral("kx555rt.exe")), ruta("A/uno/sub/KX555RT.EXE"));
    std::atomic_bool detener{true};
    EXPECT_EQ(instalador::BuscaBajo(ruta("A"), QStringLiteral("kx555rt.exe"), &detener), QString());
    EXPECT_EQ(instalador::BuscaBajo(ruta("no-existe"), QStringLiteral("kx555rt.exe")), QString());
    // A folder of that name is not the file.
    QDir(ruta("B/tres/kx555rt.exe")).mkpath(".");
    EXPECT_EQ(instalador::BuscaBajo(ruta("B"), QStringLiteral("kx555rt.exe")), QString());

    // RaizDe picks the longest root that contains the path at a separator: "/mnt/datosX" is not
    // under "/mnt/datos", so it falls back to "/".
    const QStringList raices = {"/", "/mnt/datos", "/mnt/datos/sub", "/media"};
    EXPECT_EQ(instalador::RaizDe(raices, "/mnt/datos/sub/x"), "/mnt/datos/sub");
    EXPECT_EQ(instalador::RaizDe(raices, "/mnt/datosX"), "/");
    EXPECT_EQ(instalador::RaizDe(raices, "/mnt/datos"), "/mnt/datos");
    // When no root contains the path, the first root of the list is returned.
    EXPECT_EQ(instalador::RaizDe({"/a", "/b"}, "/c"), "/a");
    // The deepest root that holds the path, whatever the order of the list.
    EXPECT_EQ(instalador::RaizDe({"/mnt/datos/sub", "/mnt/datos", "/"}, "/mnt/datos/sub/x"), "/mnt/datos/sub");
    // Without injected roots: the machine's volumes, "/" first.
    instalador::FijaRaicesBusqueda({});
    // value(0) gives an empty string for an empty list, so the check fails instead of reading out
    // of range.
    EXPECT_EQ(instalador::RaicesBusqueda().value(0), QStringLiteral("/"));
}

// The serial port is set to 9600 baud, 8 data bits, no parity and 1 stop bit, and neither the
// surcharge call nor the comm handler opens it.
TEST(FormularioSerie, PuertoConfiguradoYNuncaAbierto) {
    FrmMvVentas f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Form1"));
    ASSERT_NE(f.MSComm1(), nullptr);
    EXPECT_EQ(f.MSComm1()->objectName(), QStringLiteral("MSComm1"));
    EXPECT_EQ(f.MSComm1()->baudRate(), 9600);
    EXPECT_EQ(f.MSComm1()->dataBits(), QSerialPort::Data8);
    EXPECT_EQ(f.MSComm1()->parity(), QSerialPort::NoParity);
    EXPECT_EQ(f.MSComm1()->stopBits(), QSerialPort::OneStop);
    f.AgregoRegargo(12.5);
    f.MSComm1_OnComm();
    EXPECT_FALSE(f.MSComm1()->isOpen());
}

TEST(Ventanas, LosTextosCabenConCualquierLetra) {
    // Each desktop font size from 9 to 12 points is applied in turn while it is in scope.
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(puntos);
        const pruebas::FuenteDeEscritorio fuente(puntos);
        FrmInstaladorExe asistente;
        FrmDir selector;
        auto* paginas = asistente.findChild<QStackedWidget*>(QStringLiteral("SSTab1"));
        // Each page of the wizard in turn, then the picker.
        QList<std::pair<QWidget*, int>> vistas;
        for (int i = 0; i < paginas->count(); ++i) vistas.append({&asistente, i});
        // The picker has no pages: -1 marks it so that no page index is set for it.
        vistas.append({&selector, -1});
        for (const auto& [w, pagina] : vistas) {
            if (pagina >= 0) paginas->setCurrentIndex(pagina);
            w->show();
            // Events are processed so that layouts settle before widths are compared with the size
            // hints.
            QApplication::processEvents();
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (!b->isVisibleTo(w)) continue;
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
            }
            for (QLabel* l : w->findChildren<QLabel*>()) {
                // Word-wrapped labels grow in height rather than width, and empty ones have
                // nothing to fit, so both are skipped.
                if (!l->isVisibleTo(w) || l->wordWrap() || l->text().isEmpty()) continue;
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
            }
            EXPECT_EQ(pruebas::TextosQueNoCaben(*w).join(u'\n').toStdString(), "") << pagina;
            w->hide();
        }
    }
}

// Texts that arrive while the wizard shows: the window grows to show them whole.
TEST(Ventanas, LosTextosQueLleganMientrasSeMuestraCaben) {
    const QString hallado = QStringLiteral(
        "Se ha encontrado /home/usuario/Documentos/Sistemas de gestión/Orvo/KX555RT/ como ruta de "
        "instalación de Voruridevuv.\nSi no es correcta, indiquela manualmente.");
    const QString error = QStringLiteral("Ocurrio un error al descargar el archivo.");
    const struct {
        int pagina;
        const char* control;
        QString texto;
    } casos[] = {
        {1, "LblInfo", hallado},
        {1, "LblBuscando", QStringLiteral("Buscando...")},
        {2, "LblDescarga", QStringLiteral("Preparando Descarga.. Espere por favor...")},
        {2, "LblDescarga", QStringLiteral("Descargado 1048576 kb de 1048576 kb")},
        {2, "LblDescarga", error},
        {2, "LblDescarga",
         QStringLiteral("No se pudo descargar el archivo: La descarga se interrumpió: se recibieron 524288 de 1048576 "
                        "bytes.")},
        {3, "LblEstadoDesc", error},
        {3, "LblEstadoDesc", QStringLiteral("El Archivo se descargo e instalo correctamente.")},
        {3, "LblEstadoDesc",
         QStringLiteral("El Archivo se descargo e instalo correctamente.\nEl archivo que estaba en su lugar "
                        "pertenecía a otro usuario: se guardó una copia en el respaldo y el módulo nuevo tiene los "
                        "permisos predeterminados, no los de ese archivo.")},
    };
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        const pruebas::FuenteDeEscritorio fuente(puntos);
        for (const auto& c : casos) {
            SCOPED_TRACE(
                QStringLiteral("%1 a %2 pt: %3").arg(QLatin1String(c.control)).arg(puntos).arg(c.texto).toStdString());
            // A fresh wizard for each case, so that a text from an earlier case cannot have
            // widened the window already.
            FrmInstaladorExe asistente;
            asistente.findChild<QStackedWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(c.pagina);
            auto* etiqueta = asistente.findChild<QLabel*>(QString::fromLatin1(c.control));
            ASSERT_NE(etiqueta, nullptr);
            EXPECT_EQ(
                pruebas::TextosQueNoCaben(asistente, [&] { etiqueta->setText(c.texto); }).join(u'\n').toStdString(),
                "");
        }
    }
}

// A deep folder with long names: its path under the list still shows whole.
TEST_F(Selector, RutaLargaSeVeEntera) {
    // Three nested names of 60, 60 and 40 characters make a path far wider than the picker's
    // default width.
    const QString largo = "A/" + QString(60, u'x') + "/" + QString(60, u'y') + "/" + QString(40, u'z');
    ASSERT_TRUE(QDir(d.path()).mkpath(largo));
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(puntos);
        const pruebas::FuenteDeEscritorio fuente(puntos);
        FrmDir f;
        auto* lista = f.findChild<DirList*>("Dir1");
        // The deep folder is opened in one step by passing A as the second argument; the label
        // must show the whole path at every font size.
        ASSERT_TRUE(lista->setPath(ruta(largo), ruta("A")));
        EXPECT_EQ(f.findChild<QLabel*>("LblDir")->text(), ruta(largo));
        EXPECT_EQ(pruebas::TextosQueNoCaben(f).join(u'\n').toStdString(), "");
    }
}
