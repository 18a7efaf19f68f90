// The list lookup's row model: marks and stock levels kept apart, the sort order and the
// selection that follows its row.
#include "lookup/modelo_consulta.h"
#include "tests/lookup/vigia_modelo.h"

#include <QFont>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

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
    Carga(m, {{"b", false, 0}, {"A", true, 1}, {"c", false, 2}});
    const QPersistentModelIndex elegida = m.index(1, 0);
    m.Ordena(0, Qt::DescendingOrder);
    m.Ordena(1, Qt::AscendingOrder);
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
