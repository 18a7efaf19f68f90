// The tree lookup's nodes.
#include "lookup/modelo_arbol.h"

#include "platform/errores.h"

using plataforma::ErrorApp;

namespace consultas {

// The model always starts with the root alone.
ModeloArbol::ModeloArbol(QObject* padre) : QAbstractItemModel(padre) { Reinicia(); }

// The root's key is "A" because every row key is "A" plus its code, so the root's code is empty
// and prefix nesting ends at it. Lookup keys are case-folded.
void ModeloArbol::Reinicia() {
    beginResetModel();
    nodos_.clear();
    porClave_.clear();
    Nodo_ raiz;
    raiz.clave = QStringLiteral("A");
    raiz.texto = QStringLiteral("Consulta...");
    nodos_.push_back(raiz);
    porClave_.insert(raiz.clave.toCaseFolded(), 0);
    endResetModel();
}

// Proper prefixes are tried from the longest down to one character, which is the root's key. For
// "A112" it tries "a11", "a1", then "a". The stored key is returned in its own case.
QString ModeloArbol::ClavePadrePorPrefijo(const QString& clave) const {
    const QString c = clave.toCaseFolded();
    for (qsizetype n = c.size() - 1; n >= 1; --n) {
        const auto it = porClave_.constFind(c.left(n));
        if (it != porClave_.constEnd()) return nodos_[*it].clave;
    }
    return QStringLiteral("A");
}

// The new node goes last among its parent's children. Its row is saved so that IndiceDe and parent
// can answer without searching.
int ModeloArbol::Agrega(const QString& clavePadre, const QString& clave, const QString& texto) {
    const QString c = clave.toCaseFolded();
    if (porClave_.contains(c)) throw ErrorApp(35602, QStringLiteral("Key is not unique in collection"));
    const auto it = porClave_.constFind(clavePadre.toCaseFolded());
    if (it == porClave_.constEnd()) throw ErrorApp(35601, QStringLiteral("Element not found"));
    const int padre = *it;
    const int fila = static_cast<int>(nodos_[padre].hijos.size());
    beginInsertRows(IndiceDe(padre), fila, fila);
    Nodo_ n;
    n.clave = clave;
    n.texto = texto;
    n.padre = padre;
    n.fila = fila;
    const int id = static_cast<int>(nodos_.size());
    nodos_.push_back(n);
    nodos_[padre].hijos.push_back(id);
    porClave_.insert(c, id);
    endInsertRows();
    return id;
}

QModelIndex ModeloArbol::IndiceDe(int nodo) const {
    if (nodo < 0 || nodo >= Cantidad()) return {};
    // The internal id is the node number, which Nodo reads back. The root is row 0 under the
    // invisible top.
    return createIndex(nodo == 0 ? 0 : nodos_[nodo].fila, 0, quintptr(nodo));
}

QModelIndex ModeloArbol::index(int fila, int columna, const QModelIndex& padre) const {
    if (columna != 0) return {};
    // The invisible top has exactly one child, the root.
    if (!padre.isValid()) return fila == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const Nodo_& p = nodos_[Nodo(padre)];
    if (fila < 0 || fila >= int(p.hijos.size())) return {};
    return createIndex(fila, 0, quintptr(p.hijos[fila]));
}

QModelIndex ModeloArbol::parent(const QModelIndex& hijo) const {
    const int n = Nodo(hijo);
    // The root and invalid indexes have no parent.
    if (n <= 0) return {};
    return IndiceDe(nodos_[n].padre);
}

int ModeloArbol::rowCount(const QModelIndex& padre) const {
    if (!padre.isValid()) return 1;
    return static_cast<int>(nodos_[Nodo(padre)].hijos.size());
}

int ModeloArbol::columnCount(const QModelIndex&) const { return 1; }

QVariant ModeloArbol::data(const QModelIndex& indice, int rol) const {
    const int n = Nodo(indice);
    if (n < 0) return {};
    if (rol == Qt::DisplayRole) return nodos_[n].texto;
    if (rol == Qt::CheckStateRole && casillas_) return nodos_[n].marcada ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ModeloArbol::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (rol != Qt::CheckStateRole || !casillas_ || Nodo(indice) < 0) return false;
    PoneMarca(Nodo(indice), valor.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ModeloArbol::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (casillas_) f |= Qt::ItemIsUserCheckable;
    return f;
}

// An explicit stack walks the subtree without recursion and signals each changed node. A parent's
// mark is never changed by its children.
void ModeloArbol::PoneMarca(int nodo, bool marcada) {
    // Every depth below the node follows it.
    std::vector<int> pendientes{nodo};
    while (!pendientes.empty()) {
        const int n = pendientes.back();
        pendientes.pop_back();
        nodos_[n].marcada = marcada;
        const QModelIndex i = IndiceDe(n);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
        pendientes.insert(pendientes.end(), nodos_[n].hijos.begin(), nodos_[n].hijos.end());
    }
}

// Check boxes change the flags and check state of every node, so the views are reset.
void ModeloArbol::PoneCasillas(bool c) {
    beginResetModel();
    casillas_ = c;
    endResetModel();
}

}  // namespace consultas
