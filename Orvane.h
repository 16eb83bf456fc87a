#pragma once

#include <QMainWindow>

class Orvane : public QMainWindow {
    Q_OBJECT
public:
    explicit Orvane(QWidget *parent = nullptr);
};
