#pragma once

class CatalogueConnection;

// Groups a long run of statements (deleting a thousand rows, say) into a few
// transactions: each commit waits for the disk, so one per statement makes
// the run crawl. A transaction begins with the first statement after a
// commit, so between a commit and the next statement nothing is held and the
// window may handle events without locking other programs out. What is done
// so far is committed when the batch ends, also when an error ends the run
// early, so rows already deleted stay deleted.
class CatalogueBatch
{
public:
    // Connects again if needed; raises AppError when it cannot.
    CatalogueBatch(CatalogueConnection &connection, int statementsPerCommit);
    ~CatalogueBatch();
    CatalogueBatch(const CatalogueBatch &) = delete;
    CatalogueBatch &operator=(const CatalogueBatch &) = delete;

    // Before each statement: begins a transaction when none is open.
    void beforeStatement();
    // Counts one statement; commits after every statementsPerCommit. True
    // when it committed, so that no transaction is open now.
    bool statementDone();
    // Commits what is open.
    void commitNow();

private:
    void commit();

    CatalogueConnection &connection_;
    int statementsPerCommit_;
    int statementsSinceCommit_ = 0;
    bool inTransaction_ = false;
};
