#pragma once
// The list lookup's rows: every row read once, kept compact, sorted through an index vector.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

namespace consultas {

// How a column sorts: text ignoring case, numbers and dates by their value.
enum class ClaseColumna : quint8 { Texto, Numero, Fecha };

// The value a cell of a number column sorts by; -infinity for an empty or unreadable cell, so
// that those come first.
double ClaveNumero(QStringView celda);
// The moment a cell of a date column sorts by, as the number yyyyMMddhhmmsszzz ("2024-03-05",
// "2024-03-05T10:20:30.400", "2024-03-05 10:20", "05/03/2024 10:20", "10:20:30"); the lowest
// number for an empty or unreadable cell.
qint64 ClaveFecha(QStringView celda);

class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloConsulta(QObject* padre = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    // Loading: columns first, then the cells of each row in order, closed by TerminaFila.
    // The view sees the whole load as one reset.
    // `clases` says how each column sorts; columns without one sort as text.
    void EmpiezaCarga(const QStringList& titulos, const std::vector<ClaseColumna>& clases = {});
    void AgregaCelda(QStringView texto);
    void TerminaFila(bool marcada = false, int nivel = 0);
    void TerminaCarga();
    void Vacia();
    // Replaces the columns and rows at once (the pickers).
    void PoneFilas(const QStringList& titulos, const QStringList& filas, const std::vector<bool>& marcas = {});

    // Rows are numbered in the order shown (0-based).
    QString Celda(int fila, int columna) const;
    // The same without a copy; valid until the rows change.
    QStringView VistaCelda(int fila, int columna) const;
    void PoneCelda(int fila, int columna, const QString& texto);
    bool Marcada(int fila) const;
    void PoneMarca(int fila, bool marcada);
    void InvierteMarcas();
    int Nivel(int fila) const;
    QStringList Titulos() const { return titulos_; }
    void PoneTitulos(const QStringList& titulos);

    bool Casillas() const { return casillas_; }
    void PoneCasillas(bool casillas);
    // Colours of the stock levels 1..4 (an invalid colour draws none).
    void PoneColores(const std::array<QColor, 4>& colores);

    // Sorts by one column: text ignoring case, numbers and dates by value. Rows equal in it keep
    // their order. The column's keys are made once and kept until its cells change.
    void Ordena(int columna, Qt::SortOrder orden);

    // Bytes held per row (text, offsets, marks, order and sort places), for the memory figures.
    double BytesPorFila() const;

private:
    int FilaGuardada(int fila) const { return orden_[fila]; }
    QStringView CeldaGuardada(int filaGuardada, int columna) const;
    // The place of each stored row in the column's ascending order; equal cells share it.
    void ArmaRangos(int columna);

    QStringList titulos_;
    int columnas_ = 0;
    QString texto_;                                   // every cell, one after the other
    std::vector<quint32> inicios_;                    // where each cell starts; one more at the end
    std::vector<quint8> estado_;                      // bit 0 checked, bits 1-3 stock level
    std::vector<int> orden_;                          // shown row -> stored row
    std::unordered_map<quint64, QString> cambiadas_;  // cells changed after the load
    std::vector<ClaseColumna> clases_;
    std::vector<quint32> rangos_;  // of column columnaRangos_, by stored row
    int columnaRangos_ = -1;
    bool casillas_ = false;
    std::array<QColor, 4> colores_;
};

}  // namespace consultas
