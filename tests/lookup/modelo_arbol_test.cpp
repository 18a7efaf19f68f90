// The tree lookup's nodes: nesting, repeated and unknown keys, marks down to the last level.
#include "lookup/modelo_arbol.h"
#include "platform/errores.h"
#include "tests/lookup/vigia_modelo.h"

#include <QPersistentModelIndex>
#include <gtest/gtest.h>

using consultas::ModeloArbol;

// Builds a checkable tree under a model watcher, each key hung from the parent that
// ClavePadrePorPrefijo finds for it, then checks the nesting, the two Agrega calls that must
// throw, that a check on a node marks the nodes below it, that setData is refused once check boxes
// are off, and that Reinicia leaves one node and drops persistent indexes.
TEST(ModeloArbol, CumpleConElContratoDeQt) {
    ModeloArbol m;
    const pruebas::VigiaModelo vigia(&m);
    m.PoneCasillas(true);
    for (const char* codigo : {"1", "10", "101", "2", "1011", "20"}) {
        const QString clave = QStringLiteral("A") + QString::fromLatin1(codigo);
        m.Agrega(m.ClavePadrePorPrefijo(clave), clave, QString::fromLatin1(codigo));
    }
    EXPECT_THROW(m.Agrega("A", "a10", "otra vez"), plataforma::ErrorApp);
    EXPECT_THROW(m.Agrega("A9", "A99", "sin padre"), plataforma::ErrorApp);
    // The root and its two children; 1011 four levels down.
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.rowCount(m.IndiceDe(0)), 2);
    EXPECT_EQ(m.Padre(5), 3);
    const QPersistentModelIndex hoja = m.IndiceDe(5);
    EXPECT_EQ(hoja.parent().parent().parent().parent(), m.IndiceDe(0));
    m.setData(m.IndiceDe(1), Qt::Checked, Qt::CheckStateRole);
    // Checking A1 (node 1) marks its whole subtree, A10, A101 and A1011 (nodes 2, 3, 5), and
    // leaves A2 and A20 (nodes 4, 6) unmarked.
    for (int n = 0; n < m.Cantidad(); ++n) EXPECT_EQ(m.Marcada(n), n == 1 || n == 2 || n == 3 || n == 5) << n;
    m.PoneMarca(0, false);
    m.PoneCasillas(false);
    EXPECT_FALSE(m.setData(m.IndiceDe(1), Qt::Checked, Qt::CheckStateRole));
    m.Reinicia();
    EXPECT_EQ(m.Cantidad(), 1);
    EXPECT_FALSE(hoja.isValid());
    EXPECT_EQ(vigia.quejas(), QStringList());
}
