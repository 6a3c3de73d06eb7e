#pragma once
// Links data-aware controls to a dataset: tells them when its state, its current record or its
// data change. A window may also set onStateChange, as the host's framework lets it.

#include <QObject>

#include <functional>

namespace vorta::db {

class Query;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;
    Query* dataSet() const { return m_dataSet; }
    void setDataSet(Query* q);

    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&)> onDataChange;

Q_SIGNALS:
    void stateChanged();
    /// The current record moved or one of its fields changed.
    void recordChanged();
    /// Rows were opened, closed, inserted or removed.
    void dataSetChanged();

private:
    friend class Query;
    void notifyState();
    void notifyRecord();
    void notifyDataSet();
    Query* m_dataSet = nullptr;
};

} // namespace vorta::db
