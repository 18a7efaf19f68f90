// The list lookup's row model: marks and stock levels kept apart, the sort order and the
// selection that follows its row.
#include "lookup/modelo_consulta.h"
#include "tests/lookup/vigia_modelo.h"

#include <QFont>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

using consultas::ClaseColumna;
using consultas::ClaveFecha;
using consultas::ClaveNumero;
using consultas::ModeloConsulta;

namespace {

struct Fila {
    const char* texto;
    bool marcada;
    int nivel;
};

void Carga(ModeloConsulta& m, std::initializer_list<Fila> filas) {
    m.EmpiezaCarga({"NOMBRE", "CODIGO"});
    int i = 0;
    for (const Fila& f : filas) {
        m.AgregaCelda(QString::fromUtf8(f.texto));
        m.AgregaCelda(QString::number(i++));
        m.TerminaFila(f.marcada, f.nivel);
    }
    m.TerminaCarga();
}

QStringList Columna(const ModeloConsulta& m, int columna) {
    QStringList l;
    for (int r = 0; r < m.rowCount(); ++r) l << m.Celda(r, columna);
    return l;
}

}  // namespace

TEST(ModeloConsulta, InvertirMarcasNoTocaLosNiveles) {
    ModeloConsulta m;
    m.PoneCasillas(true);
    Carga(m, {{"a", false, 0}, {"b", true, 1}, {"c", false, 2}, {"d", true, 3}, {"e", false, 4}});
    m.InvierteMarcas();
    for (int r = 0; r < m.rowCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.Marcada(r), r % 2 == 0);
        EXPECT_EQ(m.Nivel(r), r);
        // Rows with a stock level are drawn bold, the others in the list's own font.
        const QVariant fuente = m.data(m.index(r, 1), Qt::FontRole);
        EXPECT_EQ(fuente.isValid() && fuente.value<QFont>().bold(), r != 0);
    }
    // Only the first column carries the check box.
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(m.Celda(m.rowCount(), 0), QString());
    EXPECT_EQ(m.Celda(0, 2), QString());
}

TEST(ModeloConsulta, OrdenSinMayusculasEstableYLaSeleccionSigueASuFila) {
    ModeloConsulta m;
    // Four equal first letters: the order is settled past them.
    Carga(m, {{"abcdA", true, 0}, {"abcdC", false, 0}, {"abcdB", false, 0}, {"x", false, 0}, {"ABCDb", false, 0}});
    const QPersistentModelIndex elegida = m.index(0, 1);  // abcdA, the row the user selected
    const struct {
        Qt::SortOrder orden;
        QStringList textos;
        int filaElegida;
    } casos[] = {
        {Qt::DescendingOrder, {"x", "abcdC", "abcdB", "ABCDb", "abcdA"}, 4},
        {Qt::AscendingOrder, {"abcdA", "abcdB", "ABCDb", "abcdC", "x"}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.orden);
        m.Ordena(0, c.orden);
        EXPECT_EQ(Columna(m, 0), c.textos);
        EXPECT_EQ(elegida.row(), c.filaElegida);
        EXPECT_EQ(elegida.data().toString(), "0");
        EXPECT_TRUE(m.Marcada(c.filaElegida));
    }
    // A cell typed after a sort (a quantity) stays with its record through the next one.
    m.Ordena(0, Qt::DescendingOrder);
    m.PoneCelda(4, 1, "7");  // abcdA
    m.Ordena(0, Qt::AscendingOrder);
    EXPECT_EQ(Columna(m, 0), (QStringList{"abcdA", "abcdB", "ABCDb", "abcdC", "x"}));
    EXPECT_EQ(Columna(m, 1), (QStringList{"7", "2", "4", "1", "3"}));
}

TEST(ModeloConsulta, CumpleConElContratoDeQt) {
    ModeloConsulta m;
    const pruebas::VigiaModelo vigia(&m);
    m.PoneCasillas(true);
    m.EmpiezaCarga({"NOMBRE", "SALDO"}, {ClaseColumna::Texto, ClaseColumna::Numero});
    for (const auto& [nombre, saldo] : {std::pair{"b", "10"}, {"A", "9"}, {"c", ""}}) {
        m.AgregaCelda(QString::fromLatin1(nombre));
        m.AgregaCelda(QString::fromLatin1(saldo));
        m.TerminaFila();
    }
    m.TerminaCarga();
    const QPersistentModelIndex elegida = m.index(1, 0);  // A
    m.Ordena(0, Qt::DescendingOrder);
    m.Ordena(1, Qt::AscendingOrder);
    EXPECT_EQ(elegida.row(), 1);  // c (empty), A (9), b (10)
    m.PoneMarca(0, true);
    m.InvierteMarcas();
    m.PoneCelda(2, 1, "9");
    m.PoneTitulos({"UNO", "DOS"});
    m.PoneTitulos({"SOLO"});
    m.PoneFilas({"OPCION"}, {"x", "y"}, {true});
    m.PoneCasillas(false);
    m.Vacia();
    Carga(m, {});
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(elegida.isValid());
    EXPECT_EQ(vigia.quejas(), QStringList());
}

TEST(ModeloConsulta, NumerosYFechasPorSuValor) {
    // The plain decimals read without the general parser give exactly what it gives.
    for (const char* t : {"99631.6", "9962.62", "0.1", "-3", "+7", "123456789012345", "0.000001", "1e3", " 12 ",
                          "1234567890123456789", "-0.5"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(ClaveNumero(QString::fromLatin1(t)), QString::fromLatin1(t).trimmed().toDouble());
    }
    for (const char* t : {"", "  ", "abc", "1,5", "nan", "12abc"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(ClaveNumero(QString::fromLatin1(t)), -std::numeric_limits<double>::infinity());
    }
    const struct {
        const char* texto;
        qint64 clave;
    } fechas[] = {
        {"2024-03-05", 20240305000000000},
        {"2024-03-05T10:20:30.400", 20240305102030400},
        {"2024-03-05 10:20", 20240305102000000},
        {"2024-03-05T10:20:30.4Z", 20240305102030400},
        {"05/03/2024", 20240305000000000},
        {"5/3/2024 10:20:30", 20240305102030000},
        {"10:20:30", 102030000},
        {"", std::numeric_limits<qint64>::min()},
        {"mañana", std::numeric_limits<qint64>::min()},
        {"2024-03-05X", std::numeric_limits<qint64>::min()},
    };
    for (const auto& f : fechas) EXPECT_EQ(ClaveFecha(QString::fromUtf8(f.texto)), f.clave) << f.texto;

    ModeloConsulta m;
    m.EmpiezaCarga({"SALDO", "FECHA", "NOMBRE"}, {ClaseColumna::Numero, ClaseColumna::Fecha});
    const char* filas[][3] = {{"99631.6", "2024-03-05T10:00:00.000", "b"},
                              {"9962.62", "2023-12-31T23:59:59.000", "B"},
                              {"", "", "a"},
                              {"99570.32", "2024-03-05T09:00:00.000", "c"},
                              {"-1", "2024-03-05T10:00:00.000", "á"}};
    for (const auto& f : filas) {
        for (const char* c : f) m.AgregaCelda(QString::fromUtf8(c));
        m.TerminaFila();
    }
    m.TerminaCarga();
    const struct {
        int columna;
        Qt::SortOrder orden;
        QStringList nombres;
    } casos[] = {
        // Empty cells first; equal ones keep the order they were shown in, both ways.
        {0, Qt::AscendingOrder, {"a", "á", "B", "c", "b"}}, {0, Qt::DescendingOrder, {"b", "c", "B", "á", "a"}},
        {1, Qt::AscendingOrder, {"a", "B", "c", "b", "á"}}, {1, Qt::DescendingOrder, {"b", "á", "c", "B", "a"}},
        {2, Qt::AscendingOrder, {"a", "b", "B", "c", "á"}}, {2, Qt::DescendingOrder, {"á", "c", "b", "B", "a"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.columna * 10 + c.orden);
        m.Ordena(c.columna, c.orden);
        EXPECT_EQ(Columna(m, 2), c.nombres);
    }
    // A changed cell is sorted by its new value.
    m.Ordena(0, Qt::AscendingOrder);
    m.PoneCelda(4, 0, "5");  // b
    m.Ordena(0, Qt::AscendingOrder);
    EXPECT_EQ(Columna(m, 2), (QStringList{"a", "á", "b", "B", "c"}));
}

TEST(ModeloConsulta, TextosLargosConElMismoComienzo) {
    // Beginnings shared by many rows, texts that are prefixes of others, and cells with letters
    // outside the first plane, against the plain case-folded order.
    QStringList textos;
    for (int i = 0; i < 300; ++i) textos << QString("Articulo de prueba %1").arg((i * 7919) % 1000);
    textos << "Articulo"
           << "ARTICULO"
           << ""
           << "articulo de prueba" << QString::fromUtf8("\xF0\x90\x90\x80x") << QString::fromUtf8("\xF0\x90\x90\xA8y")
           << QString(40, u'z') << QString(41, u'Z') << QString(40, u'z');
    // A NUL inside a cell is a character like any other, not the end of the text.
    const QChar nul(0);
    textos << "n" << QString("n") + nul << "n" << QString("n") + QString(5, nul) << QString("nnnn") + nul << "nnnn"
           << QString("nnnn") + nul + "x";
    ModeloConsulta m;
    m.PoneFilas({"DESCRIPCION"}, textos);
    QStringList esperado = textos;
    std::stable_sort(esperado.begin(), esperado.end(),
                     [](const QString& a, const QString& b) { return a.toCaseFolded() < b.toCaseFolded(); });
    m.Ordena(0, Qt::AscendingOrder);
    EXPECT_EQ(Columna(m, 0), esperado);
    m.Ordena(0, Qt::DescendingOrder);
    // Equal texts keep the ascending order they were shown in.
    QStringList desc = esperado;
    std::stable_sort(desc.begin(), desc.end(),
                     [](const QString& a, const QString& b) { return a.toCaseFolded() > b.toCaseFolded(); });
    EXPECT_EQ(Columna(m, 0), desc);
}

TEST(ModeloConsulta, OrdenAlAzarComoLaReferencia) {
    // Random cells built from a few pieces (so that beginnings repeat), numbers in several
    // spellings and odd texts; every sort must equal a stable sort by the plain rule, the
    // previous order deciding between equal cells.
    std::mt19937 azar(20261212);
    const QString piezas[] = {"a",
                              "A",
                              "b",
                              "ñ",
                              "Ñ",
                              "articulo ",
                              "ARTICULO ",
                              "1",
                              "10",
                              " ",
                              "\u00e1",
                              QString::fromUtf8("\xF0\x90\x90\x80"),
                              QString::fromUtf8("\xF0\x90\x90\xA8"),
                              "z"};
    const char* numeros[] = {
        "",   "abc", "-0", "0", "1", "1.5", "-2.25", "1e3", "99631.6", "9962.62", "0.1", "10", "1234567890123456789",
        " 7 "};
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const int n = 1 + int(azar() % 200);
        QStringList textos, cifras;
        for (int i = 0; i < n; ++i) {
            QString t;
            for (int k = int(azar() % 6); k > 0; --k) t += piezas[azar() % std::size(piezas)];
            textos << t;
            cifras << QString::fromLatin1(numeros[azar() % std::size(numeros)]);
        }
        ModeloConsulta m;
        m.EmpiezaCarga({"TEXTO", "NUMERO"}, {ClaseColumna::Texto, ClaseColumna::Numero});
        for (int i = 0; i < n; ++i) {
            m.AgregaCelda(textos[i]);
            m.AgregaCelda(cifras[i]);
            m.TerminaFila();
        }
        m.TerminaCarga();
        std::vector<int> referencia(n);
        std::iota(referencia.begin(), referencia.end(), 0);
        for (int paso = 0; paso < 4; ++paso) {
            const int columna = int(azar() % 2);
            const bool asc = azar() % 2;
            const auto clave = [&](int f) {
                return columna == 0 ? QVariant(textos[f].toCaseFolded()) : QVariant(ClaveNumero(cifras[f]));
            };
            std::stable_sort(referencia.begin(), referencia.end(), [&](int a, int b) {
                const QVariant x = clave(a), y = clave(b);
                const int c = columna == 0 ? QString::compare(x.toString(), y.toString())
                                           : (x.toDouble() < y.toDouble() ? -1 : x.toDouble() > y.toDouble());
                return asc ? c < 0 : c > 0;
            });
            m.Ordena(columna, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
            QStringList esperado, obtenido;
            for (int f : referencia) esperado << textos[f] + u'|' + cifras[f];
            for (int r = 0; r < n; ++r) obtenido << m.Celda(r, 0) + u'|' + m.Celda(r, 1);
            ASSERT_EQ(obtenido, esperado);
        }
    }
}

TEST(ModeloConsulta, TextosRarosAlAzarComoLaReferencia) {
    // Texts that make the case-folded order hard to keep: NULs and the units around 0x7F, letters
    // of two and four bytes (two of these sharing their first half), and long fragments that share
    // their first 15, 16 or 17 letters, so that many rows agree far into the text. Every sort must
    // equal a stable sort of the folded texts, the previous order deciding between equal cells.
    {
        // Two letters of four bytes with the same first half: the rows differ there, not after.
        const QStringList textos{QString::fromUtf8("\xF0\x90\x91\x8F") + "a",
                                 QString::fromUtf8("\xF0\x90\x90\x80") + "z"};
        ModeloConsulta m;
        m.PoneFilas({"TEXTO"}, textos);
        m.Ordena(0, Qt::AscendingOrder);
        EXPECT_EQ(Columna(m, 0), (QStringList{textos[1], textos[0]}));
    }
    std::mt19937 azar(20261213);
    const QString piezas[] = {QString(QChar(0)),
                              QString(QChar(0x7D)),
                              QString(QChar(0x7E)),
                              QString(QChar(0x7F)),
                              QString(QChar(0xFF)),
                              QString(QChar(0x100)),
                              QString(QChar(0x101)),
                              "Ñ",
                              "ñ",
                              QString::fromUtf8("\xF0\x90\x90\x80"),
                              QString::fromUtf8("\xF0\x90\x90\xA8"),
                              QString::fromUtf8("\xF0\x90\x91\x8F"),
                              "A",
                              "a",
                              "b",
                              "abcdefghijklmno",
                              "ABCDEFGHIJKLMNOP",
                              "abcdefghijklmnopq"};
    for (int vuelta = 0; vuelta < 80; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // Short lists every other round: their rows often all share a beginning.
        const int n = 1 + int(azar() % (vuelta % 2 ? 300 : 6));
        // Few fragments in the first rounds (short texts, many equal), more later.
        const int largo = 1 + vuelta % 8;
        QStringList textos;
        for (int i = 0; i < n; ++i) {
            QString t;
            for (int k = int(azar() % (largo + 1)); k > 0; --k) t += piezas[azar() % std::size(piezas)];
            textos << t;
        }
        ModeloConsulta m;
        m.PoneFilas({"TEXTO"}, textos);
        std::vector<int> referencia(n);
        std::iota(referencia.begin(), referencia.end(), 0);
        for (const bool asc : {true, false, false, true}) {
            std::stable_sort(referencia.begin(), referencia.end(), [&](int a, int b) {
                const int c = QString::compare(textos[a].toCaseFolded(), textos[b].toCaseFolded());
                return asc ? c < 0 : c > 0;
            });
            m.Ordena(0, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
            QStringList esperado;
            for (int f : referencia) esperado << textos[f];
            ASSERT_EQ(Columna(m, 0), esperado);
        }
    }
}

TEST(ModeloConsulta, ParYSustitutoSueltoComoLaReferencia) {
    // A letter of four bytes whose second half changes when folded, the same letter folded, and a
    // lone first half followed by another letter: rows that share the first half but not the
    // character. Every order of the rows must sort as a stable case-insensitive sort.
    const QString mayuscula = QString::fromUtf8("\xF0\x90\x90\x80"), minuscula = QString::fromUtf8("\xF0\x90\x90\xA8");
    for (const QString& antes : {QString(), QStringLiteral("Ab")}) {
        QStringList textos{antes + mayuscula, antes + minuscula, antes + QChar(0xD801) + u'x'};
        std::sort(textos.begin(), textos.end());
        do {
            SCOPED_TRACE(textos.join(u'|').toStdString());
            ModeloConsulta m;
            m.PoneFilas({"TEXTO"}, textos);
            QStringList esperado = textos;
            for (const bool asc : {true, false}) {
                std::stable_sort(esperado.begin(), esperado.end(), [&](const QString& a, const QString& b) {
                    const int c = a.compare(b, Qt::CaseInsensitive);
                    return asc ? c < 0 : c > 0;
                });
                m.Ordena(0, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
                EXPECT_EQ(Columna(m, 0), esperado);
            }
        } while (std::next_permutation(textos.begin(), textos.end()));
    }
}
