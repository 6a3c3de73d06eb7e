#pragma once
// Links data-aware controls to a dataset: tells them when its state, its current record or its
// data change. A window may also set onStateChange, as the host's framework lets it.

#include "dbexport.h"
#include <QObject>

#include <functional>
#include <utility>
#include <vector>

namespace vorta::db {

class Query;

class VORTA_DB_EXPORT DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;
    Query* dataSet() const { return m_dataSet; }
    void setDataSet(Query* q);

    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&)> onDataChange;

    /// Controls register here to write what the user typed but has not left yet, just before the
    /// dataset posts (a post from a shortcut or a button that takes no focus). A refusal raises and
    /// stops the post. Gives an id for removeRecordUpdater.
    int addRecordUpdater(std::function<void()> updater);
    void removeRecordUpdater(int id);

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
    void updateRecord();
    Query* m_dataSet = nullptr;
    std::vector<std::pair<int, std::function<void()>>> m_updaters;
    int m_nextUpdater = 1;
};

}   // namespace vorta::db
