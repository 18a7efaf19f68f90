#include "platform/mensajes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {
// Acts on the box once it is shown: clicks the button with `codigo`, or presses Escape (0).
void AlMostrarse(int codigo, QString* titulo = nullptr, QMessageBox::Icon* icono = nullptr, QStringList* botones = nullptr) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (titulo) *titulo = box->windowTitle();
        if (icono) *icono = box->icon();
        if (botones) for (auto* b : box->buttons()) *botones << b->objectName();
        if (codigo == 0) QTest::keyClick(box, Qt::Key_Escape);
        else box->findChild<QPushButton*>(QStringLiteral("Boton%1").arg(codigo))->click();
    });
}
}  // namespace

TEST(MsgBox, EstilosYRespuestas) {
    struct Caso { int estilo; int pulsa; int respuesta; QMessageBox::Icon icono; int botones; } casos[] = {
        {0, 1, vbOK, QMessageBox::NoIcon, 1},
        {vbOKCancel | vbInformation, 2, vbCancel, QMessageBox::Information, 2},
        {18, 4, vbRetry, QMessageBox::Critical, 3},
        {18, 5, vbIgnore, QMessageBox::Critical, 3},
        {18, 0, vbAbort, QMessageBox::Critical, 3},           // Escape in abort/retry/ignore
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
    FijaGanchoMsgBox([&](const QString& p, int, const QString&) { visto = p; return vbYes; });
    EXPECT_EQ(MsgBox(QStringLiteral("¿Seguro?"), vbYesNo), vbYes);
    EXPECT_EQ(visto, QStringLiteral("¿Seguro?"));
    FijaGanchoMsgBox({});
}
