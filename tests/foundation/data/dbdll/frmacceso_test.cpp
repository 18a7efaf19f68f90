/*
 * Tests the access dialog frmAcceso. The first test checks it before and after showing: the texts,
 * the label buddies, the platform choices, the tab order, the masked password and where the
 * buttons sit. The second test drives each way of closing the modal dialog from a zero-delay
 * timer. It then checks the accept flag, that the user field is empty afterwards, and that the
 * dialog was centred on the primary screen while open.
 */
#include "foundation/data/frmacceso.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(frmAcceso, TextosOrdenYContrasenaOculta) {
    frmAcceso f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
    // Each label is paired with the field that must be its buddy, in the same order as the texts
    // list below.
    const std::pair<QLabel*, QLineEdit*> etiquetas[] = {{f.lbUsuario, f.TxtUserId},
                                                        {f.lbcontrasena, f.TxtUserPassword},
                                                        {f.Label1, f.TxtDbName},
                                                        {f.Label2, f.TxtServidor}};
    const QStringList textos = {"&Usuario", "&Contraseña", "&Base de Datos", "&Servidor"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(etiquetas[i].first->text(), textos[i]);
        EXPECT_EQ(etiquetas[i].first->buddy(), etiquetas[i].second);
        // Every label must ask for a monospace style hint, not only show the right text.
        EXPECT_EQ(etiquetas[i].first->font().styleHint(), QFont::Monospace);
    }
    ASSERT_EQ(f.CboPlataformaDB->count(), 2);
    EXPECT_EQ(f.CboPlataformaDB->itemText(0), QStringLiteral("SQL Server"));
    EXPECT_EQ(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    EXPECT_FALSE(f.CboPlataformaDB->isEditable());
    EXPECT_EQ(f.bcAceptar->text(), QStringLiteral("Aceptar"));
    EXPECT_EQ(f.bcCancelar->text(), QStringLiteral("Cancelar"));

    // Tab order from the user field to the cancel button.
    QList<QWidget*> orden;
    QWidget* w = f.TxtUserId;
    // Walks the focus chain from the user field and skips widgets that don't take tab focus, such
    // as labels and the group box, to collect the first seven tab stops. The loop step moves past
    // the widget just collected, so no widget is counted twice.
    for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
        orden << w;
    }
    EXPECT_EQ(orden, (QList<QWidget*>{f.TxtUserId, f.TxtUserPassword, f.TxtDbName, f.TxtServidor, f.CboPlataformaDB,
                                      f.bcAceptar, f.bcCancelar}));

    f.TxtUserPassword->setText(QStringLiteral("secreto"));
    f.show();
    // The password field masks its text with one asterisk per character, so "secreto" shows as
    // seven asterisks.
    EXPECT_EQ(f.TxtUserPassword->displayText(), QStringLiteral("*******"));
    // At least the old client area; the layout may make it larger for the desktop's font.
    EXPECT_GE(f.width(), 387);
    EXPECT_GE(f.height(), 191);
    EXPECT_LT(f.bcAceptar->x(), f.bcCancelar->x());
    // The buttons must sit below the bottom edge of the frame that holds the fields.
    EXPECT_GT(f.bcAceptar->y(), f.framAcceso->geometry().bottom());
    f.hide();
}

TEST(frmAcceso, BotonesEscapeYCentrado) {
    struct Caso {
        int accion;  // 0 Aceptar, 1 Cancelar, 2 Escape, 3 close box, 4 Enter (nothing) then Cancelar
        bool aceptar;
    } casos[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}};
    for (const Caso& c : casos) {
        frmAcceso f;
        // Starts from the opposite of the expected result, so the check after exec passes only if
        // the dialog itself sets Aceptar.
        f.Aceptar = !c.aceptar;  // a stale value from an earlier showing must not survive
        QPoint posicion;
        // The timer fires once exec's event loop is running, so the recorded position is the one
        // the dialog has while shown.
        QTimer::singleShot(0, [&] {
            posicion = f.pos();
            switch (c.accion) {
            case 0: f.bcAceptar->click(); break;
            case 1: f.bcCancelar->click(); break;
            case 2: QTest::keyClick(&f, Qt::Key_Escape); break;
            case 3: f.close(); break;
            default:
                // No default button: Enter in a field leaves the dialog open.
                f.TxtUserId->setFocus();
                QTest::keyClick(f.TxtUserId, Qt::Key_Return);
                EXPECT_TRUE(f.isVisible());
                f.bcCancelar->click();
                break;
            }
        });
        // Blocks until the action in the timer closes the dialog.
        f.exec();
        EXPECT_EQ(f.Aceptar, c.aceptar) << c.accion;
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.TxtUserId->text(), QString());
        const QRect r = QGuiApplication::primaryScreen()->geometry();
        // Expects centring with integer division: a 1920x1080 screen at the origin and a 400x200
        // dialog give (760, 440).
        EXPECT_EQ(posicion, QPoint(r.x() + r.width() / 2 - f.width() / 2, r.y() + r.height() / 2 - f.height() / 2));
    }
}
