#pragma once

#include <QLabel>

class QTabWidget;

// A line in the middle of an empty tab widget saying how to start; it goes away as soon as
// a tab is open. Clicks and drops pass through it to the window.
class EmptyAreaHint : public QLabel {
    Q_OBJECT
public:
    EmptyAreaHint(const QString &text, QTabWidget *tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    QTabWidget *tabs_;
};
