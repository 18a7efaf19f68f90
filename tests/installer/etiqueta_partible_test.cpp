// The label that breaks long words: what it paints is broken as its size says, whatever the text.
#include "installer/etiqueta_partible.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The rows of the image that hold anything drawn on the label's background.
std::pair<int, int> FilasPintadas(const QImage& imagen, QRgb fondo) {
    int primera = -1, ultima = -1;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if (imagen.pixel(x, y) != fondo) {
                if (primera < 0) primera = y;
                ultima = y;
                break;
            }
    return {primera, ultima};
}

}  // namespace

TEST(EtiquetaPartible, PintaLasLineasQueMide) {
    QString emojis;
    for (int i = 0; i < 150; ++i) emojis += QString::fromUcs4(U"\U0001F600");
    const struct {
        const char* caso;
        QString texto;
    } casos[] = {
        {"ruta sin blancos", QStringLiteral("/srv/") + QString(240, u'c') + QStringLiteral("/modulo")},
        {"pares sustitutos", emojis},
        {"hebreo", QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD").repeated(80)},
        {"marcas combinadas", QString::fromUtf8("e\u0301\u0323").repeated(200)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        instalador::EtiquetaPartible l(c.texto);
        l.setWordWrap(true);
        l.setTextFormat(Qt::PlainText);
        const int ancho = l.sizeHint().width();
        // It asks for about 80 characters at most, and needs fewer than the text's width.
        EXPECT_LE(ancho, l.fontMetrics().averageCharWidth() * 80 + 2);
        const int alto = l.heightForWidth(ancho);
        ASSERT_GT(alto, 3 * l.fontMetrics().height()) << "se parte en varias líneas";
        l.resize(ancho, alto);
        const QImage imagen = l.grab().toImage();
        const QRgb fondo = imagen.pixel(0, 0);
        const auto [primera, ultima] = FilasPintadas(imagen, fondo);
        // Painted from the first line to the last, not one line cut at the edge.
        EXPECT_LT(primera, l.fontMetrics().height()) << primera << " de " << alto;
        EXPECT_GT(ultima, alto - 2 * l.fontMetrics().height()) << ultima << " de " << alto;
    }
}
