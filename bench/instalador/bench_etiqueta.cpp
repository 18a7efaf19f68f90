// The wizard's breaking label on long texts: one layout pass of a fresh label (its size hints, its
// height at 400 pixels and a paint) for a word without blanks of 25, 50 and 100 KB and for 100 KB
// of words, against a plain word-wrapped QLabel on the same text. Seven interleaved rounds;
// medians with their ranges, and per round the ratio of 100 KB to 25 KB of the long word (about 4
// when the work grows linearly).
#include "installer/etiqueta_partible.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

double Pasada(QLabel& l) {
    QElapsedTimer t;
    t.start();
    l.setWordWrap(true);
    l.setTextFormat(Qt::PlainText);
    const QSize hint = l.sizeHint();
    l.minimumSizeHint();
    l.resize(400, l.heightForWidth(400));
    l.grab();
    (void)hint;
    return t.nsecsElapsed() / 1e6;
}

struct Rango {
    double mediana, menor, mayor;
};

Rango Resume(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::vector<std::pair<std::string, QString>> textos = {
        {"palabra 25 KB", QString(25000, u'x')},
        {"palabra 50 KB", QString(50000, u'x')},
        {"palabra 100 KB", QString(100000, u'x')},
        {"palabras 100 KB", QStringLiteral("palabra ").repeated(12500)},
    };
    constexpr int kRondas = 7;
    std::map<std::string, std::vector<double>> etiqueta, qlabel;
    std::vector<double> razones;
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        std::map<std::string, double> esta;
        for (const auto& [nombre, texto] : textos) {
            instalador::EtiquetaPartible e(texto);
            QLabel q(texto);
            // Alternated within the round, so that the machine's load falls on both alike.
            if (ronda % 2) {
                esta[nombre] = Pasada(e);
                qlabel[nombre].push_back(Pasada(q));
            } else {
                qlabel[nombre].push_back(Pasada(q));
                esta[nombre] = Pasada(e);
            }
            etiqueta[nombre].push_back(esta[nombre]);
        }
        razones.push_back(esta["palabra 100 KB"] / esta["palabra 25 KB"]);
        std::printf("ronda %d: palabra 25 KB %.1f ms, 100 KB %.1f ms, razón %.2f\n", ronda + 1, esta["palabra 25 KB"],
                    esta["palabra 100 KB"], razones.back());
    }
    std::printf("\n%-16s %28s %28s\n", "texto", "etiqueta (mediana [rango])", "QLabel (mediana [rango])");
    for (const auto& [nombre, texto] : textos) {
        const Rango a = Resume(etiqueta[nombre]), b = Resume(qlabel[nombre]);
        std::printf("%-16s %10.1f ms [%.1f-%.1f] %10.1f ms [%.1f-%.1f]\n", nombre.c_str(), a.mediana, a.menor, a.mayor,
                    b.mediana, b.menor, b.mayor);
    }
    const Rango r = Resume(razones);
    std::printf("razón 100 KB / 25 KB de la palabra: mediana %.2f [%.2f-%.2f]\n", r.mediana, r.menor, r.mayor);
    return 0;
}
