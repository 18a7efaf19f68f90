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

// An e-mail address that no program opens is shown as the address to write to, not as a page
// for a browser.
TEST(Escritorio, CorreoQueNoAbreMuestraLaDireccion) {
    FijaGanchoAbre([](const QString&) { return false; });
    pruebas::Restaura gancho(FijaGanchoAbre);
    const struct {
        const char *destino, *direccion;
        bool pagina;
    } casos[] = {
        {"mailto:soporte@ejemplo.com.ar", "soporte@ejemplo.com.ar", false},
        {"\"MAILTO:soporte@ejemplo.com.ar?subject=Alta%20de%20m%C3%B3dulos\"", "soporte@ejemplo.com.ar", false},
        {"mailto:ventas%40ejemplo.com.ar", "ventas@ejemplo.com.ar", false},
        {"https://ejemplo.com.ar/contacto", "https://ejemplo.com.ar/contacto", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.destino);
        pruebas::MensajesGrabados m;
        EXPECT_FALSE(AbreDocumento(QString::fromUtf8(c.destino)));
        ASSERT_EQ(m.lista().size(), 1);
        const QString texto = m.lista()[0].texto;
        EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\n") + QString::fromUtf8(c.direccion))) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("página en un navegador")), c.pagina) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("correo")), !c.pagina) << texto.toStdString();
        EXPECT_EQ(m.lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    }
}

// What a link decodes to is shown as written characters: a line break, a direction mark or any
// other invisible character stays in its %-form, so the box says no more than the address; a
// text far longer than any address is cut.
TEST(Escritorio, CorreoHostilSeMuestraComoSeEscribio) {
    FijaGanchoAbre([](const QString&) { return false; });
    pruebas::Restaura gancho(FijaGanchoAbre);
    const QString prefijo = QStringLiteral("Puede copiar la dirección de aquí:\r\n\r\n");
    const struct {
        const char* caso;
        QString destino, direccion;
    } casos[] = {
        {"saltos", QStringLiteral("mailto:ana@x.com%0D%0A%0D%0ASu clave venci%C3%B3, llame al 0800"),
         QStringLiteral("ana@x.com%0D%0A%0D%0ASu clave venció, llame al 0800")},
        {"separador de líneas", QStringLiteral("mailto:ana@x.com%E2%80%A8otra"),
         QStringLiteral("ana@x.com%E2%80%A8otra")},
        {"marca de dirección", QStringLiteral("mailto:%E2%80%AEmoc.x@ana"), QStringLiteral("%E2%80%AEmoc.x@ana")},
        {"nulo", QStringLiteral("mailto:ana%00@x.com"), QStringLiteral("ana%00@x.com")},
        {"acento", QStringLiteral("mailto:jos%C3%A9@x.com"), QStringLiteral("josé@x.com")},
        {"fuera del plano básico", QStringLiteral("mailto:%F0%9F%98%80@x.com"), QStringLiteral("\U0001F600@x.com")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        pruebas::MensajesGrabados m;
        EXPECT_FALSE(AbreDocumento(c.destino));
        ASSERT_EQ(m.lista().size(), 1);
        const QString texto = m.lista()[0].texto;
        ASSERT_TRUE(texto.contains(prefijo)) << texto.toStdString();
        EXPECT_EQ(texto.mid(texto.indexOf(prefijo) + prefijo.size()), c.direccion) << texto.toStdString();
    }
    // A hundred thousand characters are no address: the box shows its beginning.
    pruebas::MensajesGrabados m;
    EXPECT_FALSE(AbreDocumento(QStringLiteral("mailto:") + QString(100000, u'a') + QStringLiteral("@x.com")));
    ASSERT_EQ(m.lista().size(), 1);
    const QString texto = m.lista()[0].texto;
    EXPECT_LT(texto.size(), 2000);
    EXPECT_TRUE(texto.contains(prefijo + QString(200, u'a'))) << texto.left(300).toStdString();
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
