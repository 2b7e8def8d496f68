/*
 * Checks which addresses a link field agrees to open, and when a click opens them. The opener is
 * replaced by one that records each address in a list, emptied before each test, so nothing leaves
 * the program. A table of cases calls openUrl() directly with a text and a transformer name. The
 * click test works through a shown window, where keyboard focus decides whether the field acts as
 * a link or as a line edit.
 */
#include "controls/qlryclickableurlfield.h"

#include "model/defaults/qlrydefaults.h"

#include <QApplication>
#include <QTest>

class TestClickableUrlField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void opensOnlyAllowedAddresses_data();
    void opensOnlyAllowedAddresses();
    void clickOpensTheLinkAndEditingDoesNot();

private:
    QList<QUrl> m_opened;
};

void TestClickableUrlField::initTestCase()
{
    // The transformers are registered by name.
    QLRYdefaults::registerValueTransformers();
}

void TestClickableUrlField::init()
{
    // QTest calls init() before each data row as well as each test function, so a row that expects
    // nothing opened can't see an address left by the row before.
    m_opened.clear();
    QLRYclickableURLField::setUrlOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestClickableUrlField::opensOnlyAllowedAddresses_data()
{
    QTest::addColumn<QString>("transformer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // empty: nothing is opened

    const QString http = QStringLiteral("httpTransformerName");
    const QString mailto = QStringLiteral("mailtoTransformerName");
    QTest::newRow("web address gets its scheme") << http << "www.example.com" << "http://www.example.com";
    QTest::newRow("mail address gets its scheme") << mailto << "anna@example.com" << "mailto:anna@example.com";
    QTest::newRow("mailto prefix not doubled") << mailto << "mailto:anna@example.com" << "mailto:anna@example.com";
    // The query is filtered key by key: subject stays, attach goes together with its value, so the
    // path of a local file never gets to the opener.
    QTest::newRow("mail keeps subject, drops attachment")
            << mailto << "anna@example.com?subject=Hi&attach=/etc/passwd" << "mailto:anna@example.com?subject=Hi";
    // QUrl lower-cases the scheme when it parses, so the capitals typed here still match the
    // expected address.
    QTest::newRow("https kept") << QString() << "HTTPS://example.com/a" << "https://example.com/a";
    QTest::newRow("https address not given http") << http << "https://example.com/a" << "https://example.com/a";
    QTest::newRow("file refused") << QString() << "file:///etc/passwd" << QString();
    QTest::newRow("script refused") << QString() << "javascript:alert(1)" << QString();
    QTest::newRow("program scheme refused") << QString() << "ssh://host" << QString();
    // An allowed scheme is not enough by itself; a web address must name a host too.
    QTest::newRow("web without host refused") << QString() << "http://" << QString();
    QTest::newRow("empty") << http << "" << QString();
    QTest::newRow("blank") << mailto << "   " << QString();
}

void TestClickableUrlField::opensOnlyAllowedAddresses()
{
    QFETCH(QString, transformer);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QLRYclickableURLField field;
    field.setUrlValueTransformerName(transformer);
    field.setValueText(text);
    QCOMPARE(field.text(), text);
    QCOMPARE(field.openUrl(), !opened.isEmpty());
    if (opened.isEmpty())
        QVERIFY(m_opened.isEmpty());
    else
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
}

void TestClickableUrlField::clickOpensTheLinkAndEditingDoesNot()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *field = new QLRYclickableURLField(&window);
    field->move(0, 40);
    field->resize(300, 30);
    field->setUrlValueTransformerName(QStringLiteral("httpTransformerName"));
    field->setValueText(QStringLiteral("example.org"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus has to be elsewhere first: the field looks and acts as a link, with its underline,
    // only while it is not being edited.
    other->setFocus();
    QVERIFY(field->font().underline());

    // Four pixels in from the left and at half height, the point falls on the start of the text
    // and not on the empty rest of the wide field.
    const QPoint onText(field->contentsRect().left() + 4, field->height() / 2);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, onText);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://example.org"))});
    QVERIFY(!field->hasFocus());

    // Being edited, it is a line edit: a click places the cursor, typing changes the address
    // once the edit ends.
    field->setFocus();
    QVERIFY(!field->font().underline());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, onText);
    // Still the one address from the first click, since the list is not cleared between the two.
    QCOMPARE(m_opened.size(), 1);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("quillory.test"));
    QCOMPARE(field->urlString(), QStringLiteral("http://example.org"));
    other->setFocus();
    QCOMPARE(field->urlString(), QStringLiteral("http://quillory.test"));
}

QTEST_MAIN(TestClickableUrlField)
#include "tst_clickableurlfield.moc"
