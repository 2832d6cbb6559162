// The yardstick for start-up cost: a plain Qt Widgets dialog of about the same
// contents as the console (labels, a port list, four entry boxes, four buttons),
// built with no layer in between.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("Step 1")), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Step 2")), 0, 2, 1, 2);
    auto* port = new QComboBox;
    port->setEditable(true);
    port->addItems({QStringLiteral("COM1:"), QStringLiteral("COM2:"), QStringLiteral("COM3:"),
                    QStringLiteral("COM4:"), QStringLiteral("COM5")});
    grid->addWidget(new QLabel(QStringLiteral("Com Port")), 1, 0);
    grid->addWidget(port, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Note")), 1, 2, 1, 2);
    const char* entries[] = {"Bau rate", "Total DO Channels", "Address", "Write Channel"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(entries[i])), 2 + i / 2, (i % 2) * 2);
        grid->addWidget(new QLineEdit, 2 + i / 2, (i % 2) * 2 + 1);
    }
    const char* buttons[] = {"Open COM", "Close COM", "On", "Off"};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QPushButton(QString::fromLatin1(buttons[i])), 4, i);
    return dialog.exec();
}
