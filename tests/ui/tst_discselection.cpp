// The disc selection box: its layout rules, and real keys on the box alone
// (a stand-in host) with a title of many discs.

#include "ui/play/discselection.h"
#include "tests/ui/standinhost.h"
#include "tests/ui/windowfixture.h"
#include "ui/elements.h"
#include "ui/messages.h"

#include <QTest>

namespace {

// Disc names fill %1 with 1 up to discs. For example, titleWithDiscs(2, u"Side %1"_qs) gives Side
// 1 and Side 2. The locations point to folders that are not created.
tTitle titleWithDiscs(int discs, const QString &name = u"Disc %1"_qs)
{
    tTitle t;
    t.ID = u"many"_qs;
    t.Title = t.SortTitle = u"Many Discs"_qs;
    t.Year = 2001;
    t.Runtime = 90;
    t.MediaType = mtMovie;
    t.ReleaseDate = t.AddedDate = u"20010101"_qs;
    for (int i = 0; i < discs; ++i) {
        tDiscInfo d;
        d.Name = name.arg(i + 1);
        d.Loc = u"/nowhere/disc%1"_qs.arg(i + 1);
        t.DiscInfo << d;
    }
    return t;
}

} // namespace

class TestDiscSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Rebuilt by every openFor, so each box is opened on a fresh host holding only the given
    // title.
    std::unique_ptr<StandInHost> m_host;
    // Every disc index passed to the box's callback, in order. -1 stands for Cancel.
    QList<qint32> m_chosen;

    // The browser is put in row B before Open, so the tests can check that the box shows
    // smSelectDisc while open and hands row B back on close.
    DiscSelection &openFor(const tTitle &title)
    {
        m_host = std::make_unique<StandInHost>(m_home->path() + u'/');
        m_host->setTitles({title});
        DiscSelection &box = m_host->add<DiscSelection>();
        m_host->browser().ScreenMode = smRowB;
        box.Open(0, [this](qint32 disc) { m_chosen << disc; });
        return box;
    }

private slots:
    void initTestCase() { messages::SetHeadless(true); }
    void init()
    {
        makeWindowHome(m_home);
        m_chosen.clear();
    }
    // The host is released while the program folder it was made in still exists.
    void cleanup()
    {
        m_host.reset();
        m_home.reset();
    }

    void boxSize_data()
    {
        QTest::addColumn<int>("discs");
        QTest::addColumn<qreal>("widest");
        QTest::addColumn<QSizeF>("size");
        // Two rows give a height of 257 and three give 307, so each disc row adds 50 to a base of
        // 157. A width of 120 is raised to the 450 minimum, 700 becomes 750, and twenty discs stop
        // at fourteen rows: 14*50 + 157 = 857.
        QTest::newRow("two short names: at least 450 wide") << 2 << 120.0 << QSizeF(450, 257);
        QTest::newRow("a long name widens the box") << 3 << 700.0 << QSizeF(750, 307);
        QTest::newRow("fourteen rows at most") << 20 << 400.0 << QSizeF(450, 857);
    }
    void boxSize()
    {
        QFETCH(int, discs);
        QFETCH(qreal, widest);
        QFETCH(QSizeF, size);
        QCOMPARE(discselection::BoxSize(discs, widest), size);
    }

    void columnScroll_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("discs");
        QTest::addColumn<qreal>("y");
        // The column moves up 50 per row once the selection passes row 14. Selection 14 gives -50
        // and 19 gives (19 - 13) * -50 = -300. A selection equal to the disc count is Cancel,
        // which keeps the last disc's offset. A short list never moves.
        QTest::newRow("first") << 0 << 20 << 0.0;
        QTest::newRow("fourteenth disc still unscrolled") << 13 << 20 << 0.0;
        QTest::newRow("fifteenth scrolls one row") << 14 << 20 << -50.0;
        QTest::newRow("last disc is the last row") << 19 << 20 << -300.0;
        QTest::newRow("Cancel keeps the last disc in view") << 20 << 20 << -300.0;
        QTest::newRow("Cancel of a short list") << 3 << 3 << 0.0;
    }
    void columnScroll()
    {
        QFETCH(int, selected);
        QFETCH(int, discs);
        QFETCH(qreal, y);
        QCOMPARE(discselection::ColumnY(selected, discs), y);
    }

    void keysOnTwentyDiscs()
    {
        DiscSelection &box = openFor(titleWithDiscs(20));
        QCOMPARE(m_host->browser().ScreenMode, smSelectDisc);
        QVERIFY(box.box()->isShown());
        QCOMPARE(box.discLabels().size(), 20);
        // The box height is the fourteen-row cap from BoxSize, although there are twenty discs.
        QCOMPARE(box.box()->size().height(), 50.0 * 14 + 157);
        QVERIFY(box.box()->size().width() >= 450);
        // The selected disc is white. The others are colors::LightSkyBlue, as disc 13 shows below.
        QCOMPARE(box.discLabels().first()->color(), QColor(Qt::white));

        QTest::keyClick(m_host.get(), Qt::Key_Up); // at the top: nothing
        QCOMPARE(box.SelectedDisc, 0);
        // The box has one column, so Left and Right change nothing.
        QTest::keyClick(m_host.get(), Qt::Key_Left);
        QTest::keyClick(m_host.get(), Qt::Key_Right);
        QCOMPARE(box.SelectedDisc, 0);
        for (int i = 0; i < 14; ++i)
            QTest::keyClick(m_host.get(), Qt::Key_Down);
        QCOMPARE(box.SelectedDisc, 14);
        QCOMPARE(box.discColumn()->pos().y(), -50.0);
        QCOMPARE(box.discLabels().at(14)->color(), QColor(Qt::white));
        QCOMPARE(box.discLabels().at(13)->color(), colors::LightSkyBlue);

        // Only six of these ten presses move. The selection stops at 20, the Cancel entry after
        // the twenty discs.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(m_host.get(), Qt::Key_Down); // stops on Cancel
        QCOMPARE(box.SelectedDisc, 20);
        QCOMPARE(box.cancelLabel()->color(), QColor(Qt::white));
        QTest::keyClick(m_host.get(), Qt::Key_Return);
        QCOMPARE(m_chosen, QList<qint32>{-1}); // Enter on Cancel plays nothing
        QVERIFY(!box.box()->isShown());
        QCOMPARE(m_host->browser().ScreenMode, smRowB);
    }

    void enterAndBackspace_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");
        QTest::newRow("Enter on the first disc") << 0 << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter on the second disc") << 1 << int(Qt::Key_Return) << 1;
        QTest::newRow("Backspace cancels") << 1 << int(Qt::Key_Backspace) << -1;
    }
    void enterAndBackspace()
    {
        QFETCH(int, downs);
        QFETCH(int, key);
        QFETCH(int, chosen);
        DiscSelection &box = openFor(titleWithDiscs(2, u"Side %1"_qs));
        QCOMPARE(box.discLabels().at(1)->text(), u"Side 2"_qs);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(m_host.get(), Qt::Key_Down);
        QTest::keyClick(m_host.get(), Qt::Key(key));
        QCOMPARE(m_chosen, QList<qint32>{chosen});
        QCOMPARE(m_host->browser().ScreenMode, smRowB);
        // A new opening starts from the first disc with fresh labels.
        box.Open(0, [this](qint32 disc) { m_chosen << disc; });
        // Opening the box again resets the selection and rebuilds the labels from the title.
        QCOMPARE(box.SelectedDisc, 0);
        QCOMPARE(box.discLabels().size(), 2);
    }
};

QTEST_MAIN(TestDiscSelection)
#include "tst_discselection.moc"
