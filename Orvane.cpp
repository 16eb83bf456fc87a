#include "Orvane.h"

Orvane::Orvane(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle("Orvane");
}
