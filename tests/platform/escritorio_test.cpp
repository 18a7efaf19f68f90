#include "platform/escritorio.h"
#include "tests/support/apoyo.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace plataforma;

TEST(Escritorio, AbreDocumentoQuitaUnParDeComillas) {
    QString visto;
    FijaGanchoAbre([&](const QString& d) {
        visto = d;
        return true;
    });
    pruebas::Restaura gancho(FijaGanchoAbre);
    const struct {
        const char* entra;
        const char* abre;
    } casos[] = {
        {"\"/x/Mis Datos/log.txt\"", "/x/Mis Datos/log.txt"},
        {"/x/Datos/log.txt", "/x/Datos/log.txt"},
        {"\"/x/a.txt", "\"/x/a.txt"},          // an unmatched quote stays
        {"\"\"/x/a.txt\"\"", "\"/x/a.txt\""},  // only one pair goes
        {"https://127.0.0.1/ayuda", "https://127.0.0.1/ayuda"},
    };
    for (const auto& c : casos) {
        EXPECT_TRUE(AbreDocumento(QString::fromUtf8(c.entra)));
        EXPECT_EQ(visto, QString::fromUtf8(c.abre)) << c.entra;
    }
}

// Without a web browser a page shows its address in a box the user can select and copy it from;
// a page that opens, or a file that does not, shows nothing.
TEST(Escritorio, PaginaQueNoAbreMuestraSuDireccion) {
    const QString direccion = QStringLiteral("https://127.0.0.1/ayuda?x=1&y=<b>");
    bool abre = false;
    FijaGanchoAbre([&](const QString&) { return abre; });
    pruebas::Restaura gancho(FijaGanchoAbre);
    {
        pruebas::MensajesGrabados m;
        EXPECT_FALSE(AbreDocumento(u'"' + direccion + u'"'));
        EXPECT_FALSE(AbreDocumento(QStringLiteral("/x/no/abre.txt")));
        abre = true;
        EXPECT_TRUE(AbreDocumento(QStringLiteral("https://127.0.0.1/abre")));
        ASSERT_EQ(m.lista().size(), 1) << m.textos().join(" / ").toStdString();
        EXPECT_TRUE(m.lista()[0].texto.endsWith(QStringLiteral("\r\n") + direccion))
            << m.lista()[0].texto.toStdString();
        EXPECT_EQ(m.lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    }
    // The real box: plain text that the mouse can select, the address whole in it; also under a
    // style whose boxes are not selectable of themselves.
    abre = false;
    pruebas::CuadrosReales reales;
    const QString estilo = QApplication::style()->name();
    QApplication::setStyle(QStringLiteral("Windows"));
    pruebas::Restaura vuelveEstilo([estilo] { QApplication::setStyle(estilo); });
    QString seleccion;
    Qt::TextFormat formato = Qt::RichText;
    QTimer::singleShot(0, [&] {
        QWidget* caja = QApplication::activeModalWidget();
        ASSERT_NE(caja, nullptr);
        for (auto* l : caja->findChildren<QLabel*>()) {
            if (!l->text().contains(QStringLiteral("127.0.0.1"))) continue;
            formato = l->textFormat();
            l->setSelection(0, int(l->text().size()));
            seleccion = l->selectedText();
        }
        QTest::keyClick(caja, Qt::Key_Escape);
    });
    EXPECT_FALSE(AbreDocumento(direccion));
    EXPECT_EQ(formato, Qt::PlainText);
    EXPECT_TRUE(seleccion.endsWith(direccion)) << seleccion.toStdString();
}

TEST(Escritorio, FiltrosViejosAQt) {
    const struct {
        const char* viejo;
        const char* qt;
    } casos[] = {
        {"Bases |*.MDB", "Bases (*.MDB *.mdb)"},
        {"Bases (*.mdb)|*.mdb|Todos|*.*", "Bases (*.mdb);;Todos (*.*)"},
        {"Scripts|*.SQL;*.TXT", "Scripts (*.SQL *.sql *.TXT *.txt)"},
    };
    for (const auto& c : casos) EXPECT_EQ(FiltroQt(QString::fromUtf8(c.viejo)), QString::fromUtf8(c.qt)) << c.viejo;
}
