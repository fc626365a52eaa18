// The dialog "Select Printer": which ticket dispenser receives the button and service
// tables, or all of them. It only gives the choice back; sendconfig.h does the sending.
#pragma once

#include <QDialog>

#include <cstdint>

namespace Ui {
class frmSelectTD;
}

namespace hall {

struct HallTables;
struct UniVniTable;

class frmSelectTD : public QDialog
{
    Q_OBJECT

public:
    // Lists "All" and the loaded dispensers of `tables` as they are now; made for each use.
    frmSelectTD(const HallTables &tables, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmSelectTD() override;

    // After the dialog closed: kAllPrinters, a QObjects index, or kNoPrinter when it was
    // cancelled or closed by its frame.
    int16_t SelectedPrinter() const { return m_selected; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnOk();

    Ui::frmSelectTD *m_ui = nullptr;
    int16_t m_selected;
};

} // namespace hall
