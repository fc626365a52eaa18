// The report viewer's page: one page of a report on a grey desk, painted by the layout's
// paint routine at the size the viewer gives this widget.
#pragma once

#include <QWidget>

#include <memory>

namespace hall {

class ReportLayout;

class ReportPageView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageView(QWidget *parent = nullptr);

    // Shows page 1 of `report` (prepared), or nothing with null.
    void SetReport(std::shared_ptr<ReportLayout> report);
    const std::shared_ptr<ReportLayout> &Report() const { return m_report; }
    // Goes to `page` (from 0), kept inside the report.
    void SetPage(int page);
    int Page() const { return m_page; }
    int PageCount() const;
    // The page's rectangle in this widget: the largest that keeps the page's shape.
    QRectF PageRect() const;

signals:
    void PageChanged(int page, int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<ReportLayout> m_report;
    int m_page = 0;
};

} // namespace hall
