#include "platform/mensajes.h"
#include "tests/support/apoyo.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace plataforma;

namespace {
// Acts on the box once it is shown: clicks the button with `codigo`, or presses Escape (0).
void AlMostrarse(int codigo, QString* titulo = nullptr, QMessageBox::Icon* icono = nullptr,
                 QStringList* botones = nullptr) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (titulo) *titulo = box->windowTitle();
        if (icono) *icono = box->icon();
        if (botones)
            for (auto* b : box->buttons()) *botones << b->objectName();
        if (codigo == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QPushButton*>(QStringLiteral("Boton%1").arg(codigo))->click();
    });
}
}  // namespace

TEST(MsgBox, EstilosYRespuestas) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    struct Caso {
        int estilo;
        int pulsa;
        int respuesta;
        QMessageBox::Icon icono;
        int botones;
    } casos[] = {
        {0, 1, vbOK, QMessageBox::NoIcon, 1},
        {vbOKCancel | vbInformation, 2, vbCancel, QMessageBox::Information, 2},
        {18, 4, vbRetry, QMessageBox::Critical, 3},
        {18, 5, vbIgnore, QMessageBox::Critical, 3},
        {18, 0, vbAbort, QMessageBox::Critical, 3},  // Escape in abort/retry/ignore
        {vbYesNoCancel | vbQuestion, 0, vbCancel, QMessageBox::Question, 3},
        {vbYesNo | vbExclamation, 7, vbNo, QMessageBox::Warning, 2},
        {vbRetryCancel, 4, vbRetry, QMessageBox::NoIcon, 2},
        {vbOKOnly | vbCritical, 0, vbOK, QMessageBox::Critical, 1},  // Escape on a lone OK
    };
    for (const auto& c : casos) {
        QString titulo;
        QMessageBox::Icon icono{};
        QStringList botones;
        AlMostrarse(c.pulsa, &titulo, &icono, &botones);
        EXPECT_EQ(MsgBox(QStringLiteral("texto\r\notra"), c.estilo, QStringLiteral("Aviso al Operador")), c.respuesta)
            << c.estilo;
        EXPECT_EQ(titulo, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(icono, c.icono);
        EXPECT_EQ(botones.size(), c.botones);
    }
}

TEST(MsgBox, BotonPorDefecto) {
    EXPECT_EQ(BotonPorDefecto(vbYesNo | vbDefaultButton2), vbNo);
    EXPECT_EQ(BotonPorDefecto(18 | vbDefaultButton3), vbIgnore);
    EXPECT_EQ(BotonPorDefecto(vbOKOnly | vbDefaultButton3), vbOK);
}

TEST(MsgBox, GanchoDePruebas) {
    QString visto;
    FijaGanchoMsgBox([&](const QString& p, int, const QString&) {
        visto = p;
        return vbYes;
    });
    pruebas::Restaura gancho(FijaGanchoMsgBox);
    EXPECT_EQ(MsgBox(QStringLiteral("¿Seguro?"), vbYesNo), vbYes);
    EXPECT_EQ(visto, QStringLiteral("¿Seguro?"));
}

TEST(MsgBox, EscapeYCierreComoLaCajaVieja) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    // Escape and the close box answer Cancel, else Abort, else the lone OK; a Yes/No box
    // ignores both, so the operator has to choose.
    const struct {
        int estilo;
        int respuesta;
    } casos[] = {
        {vbOKOnly, vbOK},          {vbOKCancel, vbCancel},    {vbAbortRetryIgnore, vbAbort},
        {vbYesNoCancel, vbCancel}, {vbRetryCancel, vbCancel}, {vbYesNo, 0},
    };
    for (const auto& c : casos) {
        for (const bool cierre : {false, true}) {
            bool sigueAbierta = false;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                if (cierre)
                    box->close();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
                sigueAbierta = box->isVisible();
                if (sigueAbierta) box->findChild<QPushButton*>(QStringLiteral("Boton%1").arg(vbYes))->click();
            });
            const int r = MsgBox(QStringLiteral("texto"), c.estilo, QStringLiteral("t"));
            if (c.respuesta) {
                EXPECT_EQ(r, c.respuesta) << c.estilo << (cierre ? " close" : " escape");
                EXPECT_FALSE(sigueAbierta) << c.estilo;
            } else {
                EXPECT_TRUE(sigueAbierta) << c.estilo << (cierre ? " close" : " escape");
                EXPECT_EQ(r, vbYes) << c.estilo;
            }
        }
    }
}

TEST(MsgBox, TextoTituloYBotonPorDefectoEnLaCaja) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    QString texto, titulo, porDefecto;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        texto = box->text();
        titulo = box->windowTitle();
        porDefecto = box->defaultButton() ? box->defaultButton()->objectName() : QString();
        box->defaultButton()->click();
    });
    // An empty title is the program's name; CR LF and a lone CR break lines.
    EXPECT_EQ(MsgBox(QStringLiteral("uno\r\ndos\rtres"), vbYesNoCancel | vbDefaultButton2), vbNo);
    EXPECT_EQ(texto, QStringLiteral("uno\ndos\ntres"));
    EXPECT_EQ(titulo, QCoreApplication::applicationName());
    EXPECT_EQ(porDefecto, QStringLiteral("Boton%1").arg(vbNo));
}

// A box given no title carries the caption of the program's main window it is shown over
// (a dialog's owner; the one showing under a dialog of no owner), else the program's display
// name; never the executable's name.
TEST(MsgBox, TituloPredeterminadoDelPrograma) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    const QString antes = QGuiApplication::applicationDisplayName();
    pruebas::Restaura nombre([antes] { QGuiApplication::setApplicationDisplayName(antes); });
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nombre visible"));
    QWidget principal;
    principal.setWindowTitle(QStringLiteral("Instalación Orvo Módulos"));
    QDialog dialogo(&principal);
    dialogo.setWindowTitle(QStringLiteral("Seleccione un directorio"));
    QDialog suelto;  // as the progress window, which has no owner
    suelto.setWindowTitle(QStringLiteral("Cargando"));
    QWidget sinTitulo;  // a main window with no caption
    QDialog deSinTitulo(&sinTitulo);
    deSinTitulo.setWindowTitle(QStringLiteral("Seleccione un directorio"));
    const struct {
        const char* caso;
        QList<QWidget*> visibles;  // the last one active
        QString titulo;            // given to the box
        QString visto;
    } casos[] = {
        {"sin ventanas", {}, QString(), QStringLiteral("Nombre visible")},
        {"sobre la ventana", {&principal}, QString(), QStringLiteral("Instalación Orvo Módulos")},
        {"sobre un dialogo suyo", {&principal, &dialogo}, QString(), QStringLiteral("Instalación Orvo Módulos")},
        {"sobre un dialogo sin dueño", {&principal, &suelto}, QString(), QStringLiteral("Instalación Orvo Módulos")},
        {"solo un dialogo sin dueño", {&suelto}, QString(), QStringLiteral("Nombre visible")},
        {"sobre una ventana sin título", {&sinTitulo}, QString(), QStringLiteral("Nombre visible")},
        {"sobre un dialogo de una ventana sin título",
         {&sinTitulo, &deSinTitulo},
         QString(),
         QStringLiteral("Nombre visible")},
        {"titulo propio",
         {&principal, &dialogo},
         QStringLiteral("Aviso al Operador"),
         QStringLiteral("Aviso al Operador")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        for (QWidget* w : {&principal, static_cast<QWidget*>(&dialogo), static_cast<QWidget*>(&suelto), &sinTitulo,
                           static_cast<QWidget*>(&deSinTitulo)})
            w->setVisible(c.visibles.contains(w));
        if (!c.visibles.isEmpty()) {
            c.visibles.last()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.visibles.last()));
        }
        QString titulo;
        AlMostrarse(vbOK, &titulo);
        EXPECT_EQ(MsgBox(QStringLiteral("texto"), vbCritical, c.titulo), vbOK);
        EXPECT_EQ(titulo, c.visto);
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            titulo = d->windowTitle();
            d->reject();
        });
        EXPECT_EQ(InputBox(QStringLiteral("Clave"), c.titulo), std::nullopt);
        EXPECT_EQ(titulo, c.visto);
    }
}

// The window system writes the title beside its buttons and cuts what does not fit: the box is
// as wide as its title in bold with room for the bar's buttons, though never wider than the screen.
TEST(MsgBox, TanAnchaComoSuTitulo) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    QFont negrita = QApplication::font();
    negrita.setBold(true);
    const QFontMetrics fm(negrita);
    const int pantalla = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Qt's own box never grows past the screen up to 1024 pixels, else 480 less and at most 1000.
    const int kLimiteQt = pantalla <= 1024 ? pantalla : std::min(pantalla - 480, 1000);
    const struct {
        const char* caso;
        QString titulo;
    } casos[] = {
        {"corto", QStringLiteral("Aviso")},
        {"el de siempre", QStringLiteral("Aviso al Operador")},
        {"largo", QStringLiteral("Actualización de la base de datos de la empresa - Aviso al Operador")},
        {"más que la pantalla", QStringLiteral("Aviso al Operador ").repeated(20)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        int ancho = 0;
        QRect boton;
        bool dentro = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ancho = box->width();
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("Boton%1").arg(vbOK));
            // The button is whole inside the box, where the user can press it.
            boton = QRect(ok->mapTo(box, QPoint(0, 0)), ok->size());
            dentro = box->rect().contains(boton);
            ok->click();
        });
        EXPECT_EQ(MsgBox(QStringLiteral("Listo."), vbInformation, c.titulo), vbOK);
        EXPECT_GE(ancho, std::min({fm.horizontalAdvance(c.titulo) + 3 * fm.height(), pantalla, kLimiteQt}));
        EXPECT_LE(ancho, pantalla);
        EXPECT_TRUE(dentro) << boton.left() << ".." << boton.right() << " en " << ancho;
    }
}

TEST(InputBox, TextoCancelacionYOculto) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    struct Caso {
        int accion;
        bool oculto;
        std::optional<QString> sale;
    } casos[] = {
        {0, false, QStringLiteral("valor escrito")},  // typed and accepted with Enter
        {1, false, QStringLiteral("inicial")},        // accepted as offered
        {2, false, std::nullopt},                     // Escape
        {3, true, std::nullopt},                      // Cancelar
        {0, true, QStringLiteral("valor escrito")},
    };
    for (const auto& c : casos) {
        QLineEdit::EchoMode eco{};
        QString titulo;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* linea = d->findChild<QLineEdit*>();
            ASSERT_NE(linea, nullptr);
            eco = linea->echoMode();
            titulo = d->windowTitle();
            switch (c.accion) {
            case 0:
                linea->selectAll();
                QTest::keyClicks(linea, QStringLiteral("valor escrito"));
                QTest::keyClick(linea, Qt::Key_Return);
                break;
            case 1: QTest::keyClick(linea, Qt::Key_Return); break;
            case 2: QTest::keyClick(linea, Qt::Key_Escape); break;
            default:
                for (auto* b : d->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("Cancelar")) b->click();
            }
        });
        EXPECT_EQ(InputBox(QStringLiteral("Clave"), QStringLiteral("Acceso"), QStringLiteral("inicial"), c.oculto),
                  c.sale)
            << c.accion;
        EXPECT_EQ(eco, c.oculto ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(titulo, QStringLiteral("Acceso"));
    }
}

TEST(MsgBox, FueraDelHiloDeLaInterfazNoMuestraNada) {
    // No window can be made there: the default button answers and the input box is cancelled.
    int respuesta = 0, predeterminada = 0;
    std::optional<QString> entrada = QStringLiteral("x");
    std::thread hilo([&] {
        respuesta = MsgBox(QStringLiteral("texto"), vbYesNo | vbDefaultButton2, QStringLiteral("t"));
        predeterminada = MsgBox(QStringLiteral("texto"), 18);
        entrada = InputBox(QStringLiteral("Clave"));
    });
    hilo.join();
    EXPECT_EQ(respuesta, vbNo);
    EXPECT_EQ(predeterminada, vbAbort);
    EXPECT_EQ(entrada, std::nullopt);
}

// Texts from a database or a service are shown as they stand: markup never becomes a link.
TEST(Cajas, TextoComoTextoSimple) {
    pruebas::CuadrosReales reales;  // the real boxes are what is tested
    const QString enlace =
        QStringLiteral("no such table: <a href='https://example.invalid/'>Pulse aqui para reintentar</a>");
    for (const bool entrada : {false, true}) {
        SCOPED_TRACE(entrada ? "InputBox" : "MsgBox");
        QString texto;
        Qt::TextFormat formato = Qt::RichText;
        QTimer::singleShot(0, [&] {
            QWidget* caja = QApplication::activeModalWidget();
            ASSERT_NE(caja, nullptr);
            for (auto* l : caja->findChildren<QLabel*>()) {
                if (!l->text().contains(QStringLiteral("no such table"))) continue;
                texto = l->text();
                formato = l->textFormat();
            }
            QTest::keyClick(caja, Qt::Key_Escape);
        });
        if (entrada)
            InputBox(enlace);
        else
            MsgBox(enlace);
        EXPECT_EQ(texto, enlace);
        EXPECT_EQ(formato, Qt::PlainText);
    }
}

// The test programs' guard: a real box no test answers fails the test with its text and is
// closed, so the call returns (a message box with its default button, an input box cancelled).
TEST(Cajas, SinResponderFallanYSeCierran) {
    // The real boxes, not a hook that records them.
    FijaGanchoMsgBox({});
    FijaGanchoInputBox({});
    int respuesta = 0;
    EXPECT_NONFATAL_FAILURE(respuesta = MsgBox(QStringLiteral("¿Seguir sin respuesta?"), vbYesNo | vbQuestion),
                            "¿Seguir sin respuesta?");
    EXPECT_EQ(respuesta, vbYes);
    EXPECT_NONFATAL_FAILURE(respuesta = MsgBox(QStringLiteral("¿Borrar sin respuesta?"), vbYesNo | vbDefaultButton2),
                            "¿Borrar sin respuesta?");
    EXPECT_EQ(respuesta, vbNo);
    std::optional<QString> entrada = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(entrada = InputBox(QStringLiteral("Clave sin respuesta"), {}, QStringLiteral("y")),
                            "Clave sin respuesta");
    EXPECT_EQ(entrada, std::nullopt);
}

// The window a box is shown over goes while the box is up (a timer closes and deletes it): the
// box goes with it, answered as Escape would, and nothing is freed twice.
TEST(Cajas, VentanaQueSeVaConLaCajaAbierta) {
    pruebas::CuadrosReales reales;
    const struct {
        const char* caso;
        bool activa;  // else the program's window shows while the operator works elsewhere
        bool entrada;
    } casos[] = {{"MsgBox sobre la activa", true, false},
                 {"InputBox sobre la activa", true, true},
                 {"MsgBox sin ventana activa", false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        auto* principal = new QWidget;
        principal->setWindowTitle(QStringLiteral("Principal"));
        principal->show();
        if (c.activa) {
            principal->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(principal));
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        QPointer<QWidget> vigia = principal;
        QTimer::singleShot(0, [vigia] {
            QWidget* caja = QApplication::activeModalWidget();
            EXPECT_TRUE(caja && caja->parentWidget() == vigia);
            delete vigia.data();
        });
        if (c.entrada) {
            EXPECT_EQ(InputBox(QStringLiteral("Clave")), std::nullopt);
        } else {
            EXPECT_EQ(MsgBox(QStringLiteral("¿Guardar?"), vbYesNoCancel), vbCancel);
        }
        EXPECT_TRUE(vigia.isNull());
        delete vigia.data();
    }
}
