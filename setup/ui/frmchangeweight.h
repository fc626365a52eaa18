// The window "Change Priority Weight": the delay and the weight of every service, typed
// into the services grid (only those two columns take typing; a row is written when the
// user leaves it) or set for every service at once. Nothing in the running hall reads
// them. Modeless: the hall runs on while it is open.
#pragma once

#include <QDialog>

namespace Ui {
class frmChangeWeight;
}

namespace hall {

class Database;
class EditedGrid;
struct UniVniTable;

class frmChangeWeight : public QDialog
{
    Q_OBJECT

public:
    // `db` and `uniVni` must outlive the window. Every showing reads the services afresh.
    frmChangeWeight(Database &db, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmChangeWeight() override;

    // Reads the services again into the grid.
    void LoadQueue();

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    // Closing writes an edited row first.
    void done(int result) override;

private:
    void OnSetDelay();
    void OnSetWeight();
    void OnApply();

    Ui::frmChangeWeight *m_ui = nullptr;
    Database &m_db;
    EditedGrid *m_grid = nullptr;
};

} // namespace hall
