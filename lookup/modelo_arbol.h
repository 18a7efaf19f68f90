#pragma once
// The tree lookup's nodes: the root "Consulta..." and one node per row, nested under its parent
// key, with check marks that follow a node down to its last descendant.
#include <QAbstractItemModel>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace consultas {

// The tree's nodes in insertion order; node 0 is the root (key "A", "Consulta...").
class ModeloArbol : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ModeloArbol(QObject* padre = nullptr);

    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
    QModelIndex parent(const QModelIndex& hijo) const override;
    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    // Back to the root alone.
    void Reinicia();
    // Adds a node; raises 35602 for a key already present, 35601 for an unknown parent key.
    int Agrega(const QString& clavePadre, const QString& clave, const QString& texto);
    // The node whose key is the longest prefix of `clave` (case ignored); the root at least.
    QString ClavePadrePorPrefijo(const QString& clave) const;

    int Cantidad() const { return static_cast<int>(nodos_.size()); }
    QString Clave(int nodo) const { return nodos_[nodo].clave; }
    QString Texto(int nodo) const { return nodos_[nodo].texto; }
    QString Codigo(int nodo) const { return nodos_[nodo].clave.mid(1); }
    int Padre(int nodo) const { return nodos_[nodo].padre; }
    bool Marcada(int nodo) const { return nodos_[nodo].marcada; }
    // Marks the node and every node below it.
    void PoneMarca(int nodo, bool marcada);
    int Nodo(const QModelIndex& i) const { return i.isValid() ? static_cast<int>(i.internalId()) : -1; }
    QModelIndex IndiceDe(int nodo) const;
    bool Casillas() const { return casillas_; }
    void PoneCasillas(bool c);

private:
    struct Nodo_ {
        QString clave, texto;
        int padre = -1;
        int fila = 0;  // position among its parent's children
        std::vector<int> hijos;
        bool marcada = false;
    };
    std::vector<Nodo_> nodos_;
    QHash<QString, int> porClave_;  // case-folded key -> first node with it
    bool casillas_ = false;
};

}  // namespace consultas
