// The PostgreSQL store's own behaviour: the schema kept in step with
// data/schema.sql, the connection's failures and recovery, the node-status
// lock, interleaved results and the heartbeat lock. The dialect's cases run
// on both stores in test_sqlite_store.cpp.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "store_fixture.h"

namespace vxrhost {
namespace {

namespace fs = std::filesystem;

std::string projectFile(const char* name) {
  std::ifstream in(fs::path(VXR_SOURCE_DIR) / "data" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kSchema = R"sql(
CREATE TABLE "Q7SRV.INODESTS" (NODE CHAR(32), THRUNODE CHAR(32), ORIGINNODE CHAR(32),
  NODETYPE CHAR(1), Q7ONLINE CHAR(1), PRODUCT CHAR(2), VERSION CHAR(8), HOSTCODE CHAR(2),
  AFFINITIES CHAR(43), HOSTLEVEL CHAR(2));
CREATE TABLE "VXR.T" (ORIGINNODE CHAR(32), V INTEGER);
)sql";
const char* const kData = R"sql(
INSERT INTO "Q7SRV.INODESTS" (NODE, Q7ONLINE) VALUES ('HUB1', 'Y');
INSERT INTO "VXR.T" VALUES ('M1', 1), ('M1', 2), ('M1', 3), ('M2', 4);
)sql";

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(PostgresSchema, TranslatesTablesAndKeyIndexes) {
  const std::string source = projectFile("schema.sql");
  std::string pg = postgresSchema(source);
  EXPECT_EQ(pg.find("ifnull"), std::string::npos);
  EXPECT_EQ(pg.find("INTEGER"), std::string::npos);
  EXPECT_NE(pg.find("CREATE INDEX \"VXR.LGOAACT:ORIGINNODE\" ON \"VXR.LGOAACT\" (ORIGINNODE, "
                    "vxr_row);"),
            std::string::npos)
      << pg;
  // Every table gets the row order, every key index becomes a plain one.
  EXPECT_EQ(occurrences(pg, "GENERATED ALWAYS AS IDENTITY"), occurrences(source, "CREATE TABLE"));
  EXPECT_EQ(occurrences(pg, ", vxr_row);"), occurrences(source, "CREATE INDEX"));
}

TEST(PostgresConnection, SelectedByItsForm) {
  for (const char* pg :
       {"postgresql://h/db", "postgres://u@h/db", "host=/tmp dbname=x", "dbname=x"})
    EXPECT_TRUE(isPostgresConnection(pg)) << pg;
  for (const char* file : {"x.db", "/tmp/host=1.db", "./postgresql://x", ""})
    EXPECT_FALSE(isPostgresConnection(file)) << file;
  // The password is never shown.
  EXPECT_EQ(describePostgres("postgresql://vxr:secret@db.example:6543/hosts"),
            "database \"hosts\" on server \"db.example:6543\"");
  EXPECT_EQ(describePostgres("host=/run/pg dbname=vxr password=secret"),
            "database \"vxr\" on server \"/run/pg:5432\"");
}

class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!db_.start()) GTEST_SKIP() << TestDatabase::skipReason();
  }
  std::unique_ptr<PostgresStore> create(const std::string& url, const char* schema = kSchema,
                                        const char* data = kData) {
    Error error;
    auto store = PostgresStore::create(url, schema, data, error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  TestDatabase db_;
};

// data/schema.sql and sample.sql give the same tables, columns and rows in
// both stores: the PostgreSQL schema cannot drift from the one source.
TEST_F(PostgresStoreTest, ProjectSchemaAndSampleMatchSqlite) {
  const std::string schema = projectFile("schema.sql"), sample = projectFile("sample.sql");
  auto pg = create(db_.url(), schema.c_str(), sample.c_str());
  ASSERT_TRUE(pg);
  const fs::path file = fs::temp_directory_path() / ("vxr_pg_" + db_.schema() + ".db");
  fs::remove(file);
  Error error;
  auto lite = SqliteStore::create(file.string(), schema, sample, error);
  ASSERT_TRUE(lite) << error;
  ASSERT_EQ(pg->tableNames(), lite->tableNames());
  for (const std::string& table : lite->tableNames()) {
    const auto& a = *lite->tableColumns(table);
    const auto& b = *pg->tableColumns(table);
    ASSERT_EQ(a.size(), b.size()) << table;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].name, b[i].name) << table;
      EXPECT_EQ(a[i].type, b[i].type) << table << "." << a[i].name;
      EXPECT_EQ(a[i].width, b[i].width) << table << "." << a[i].name;
      sql += (i ? ", " : "") + a[i].name;
    }
    sql += " FROM " + table;
    std::vector<std::vector<std::string>> liteRows, pgRows;
    std::string why;
    ASSERT_EQ(runToEnd(*lite, sql, liteRows, why), sqlstatus::kOk) << why;
    ASSERT_EQ(runToEnd(*pg, sql, pgRows, why), sqlstatus::kOk) << why;
    EXPECT_EQ(liteRows, pgRows) << table;
  }
  fs::remove(file);
  // A second init-db refuses the database that has the schema.
  EXPECT_FALSE(PostgresStore::create(db_.url(), schema, "", error));
  EXPECT_NE(error.text().find("already exists"), std::string::npos) << error;
}

// Every failure is one line naming server and database, with the store
// failure status, and no password.
TEST_F(PostgresStoreTest, OpenFailuresNameServerAndDatabase) {
  const std::string socketDir = "/nonexistent/vxr";
  struct Case {
    std::string url;
    std::string expected;
  } cases[] = {
      {"host=" + socketDir + " dbname=vxr password=hunter2", "on server \"/nonexistent/vxr:5432\""},
      {withKeyword(withKeyword(TestDatabase::baseUrl(), "user", "vxr_pw"), "password", "hunter2"),
       "password authentication failed"},
      {db_.url(), "no node-status table Q7SRV.INODESTS"},
  };
  for (const Case& c : cases) {
    Error error;
    EXPECT_FALSE(PostgresStore::open(c.url, error));
    EXPECT_EQ(error.status, sqlstatus::kStoreFailure);
    EXPECT_NE(error.text().find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.text().find("database \""), std::string::npos) << error;
    EXPECT_EQ(error.text().find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(error.text().find('\n'), std::string::npos) << error;
  }
}

TEST_F(PostgresStoreTest, LostConnectionFailsOneRequestThenReconnects) {
  auto store = create(withKeyword(db_.url(), "application_name", db_.schema()));
  ASSERT_TRUE(store);
  const std::string sql = "SELECT V FROM VXR.T WHERE ORIGINNODE = 'M1';";
  std::vector<std::vector<std::string>> rows;
  std::string error;
  ASSERT_EQ(runToEnd(*store, sql, rows, error), sqlstatus::kOk) << error;
  TestDatabase::admin(("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                       "application_name = '" +
                       db_.schema() + "'")
                          .c_str());
  EXPECT_EQ(runToEnd(*store, sql, rows, error), sqlstatus::kStoreFailure);
  EXPECT_NE(error.find("database \""), std::string::npos) << error;
  EXPECT_EQ(runToEnd(*store, sql, rows, error), sqlstatus::kOk) << error;
  EXPECT_EQ(rows.size(), 3u);
}

// Two results open at once on one connection: the first is read into memory
// when the second starts, and both deliver every row in order.
TEST_F(PostgresStoreTest, InterleavedResults) {
  auto store = create(db_.url());
  ASSERT_TRUE(store);
  std::unique_ptr<PreparedStatement> a, b;
  std::unique_ptr<ResultSet> ra, rb;
  std::string error;
  ASSERT_EQ(store->prepare("SELECT V FROM VXR.T;", a, error), sqlstatus::kOk);
  ASSERT_EQ(store->prepare("SELECT V FROM VXR.T AT ('HUB1') WHERE ORIGINNODE = 'M1';", b, error),
            sqlstatus::kOk);
  ASSERT_EQ(a->open(ra, error), sqlstatus::kOk) << error;
  std::vector<std::string> cells;
  ASSERT_EQ(ra->next(cells, error), sqlstatus::kOk);
  ASSERT_EQ(b->open(rb, error), sqlstatus::kOk) << error;
  std::vector<int32_t> seen;
  auto value = [](const std::string& cell) {
    int32_t v = 0;
    std::memcpy(&v, cell.data(), sizeof v);
    return v;
  };
  seen.push_back(value(cells[0]));
  while (ra->next(cells, error) == sqlstatus::kOk) {
    seen.push_back(value(cells[0]));
    if (rb->next(cells, error) == sqlstatus::kOk) seen.push_back(100 + value(cells[0]));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 101, 3, 102, 4, 103}));
  // A result dropped half-read leaves the connection usable.
  ASSERT_EQ(a->open(ra, error), sqlstatus::kOk);
  ra.reset();
  std::vector<std::vector<std::string>> rows;
  EXPECT_EQ(runToEnd(*store, "SELECT V FROM VXR.T;", rows, error), sqlstatus::kOk) << error;
  EXPECT_EQ(rows.size(), 4u);
}

// A batch under another session's lock waits its bounded time, then fails
// whole; the heartbeat lock is held by one store at a time.
TEST_F(PostgresStoreTest, NodeStatusLockAndHeartbeatLock) {
  auto store = create(db_.url());
  ASSERT_TRUE(store);
  PGconn* holder = PQconnectdb(db_.url().c_str());
  PQclear(PQexec(holder, "BEGIN; LOCK TABLE \"Q7SRV.INODESTS\" IN EXCLUSIVE MODE"));
  std::vector<NodeStatusUpdate> batch{{"G1", "*", "Y", "V", "QJ", "04.10.00", "0", "10"},
                                      {"G2", "*", "Y", "V", "QJ", "04.10.00", "0", "10"}};
  std::string error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store->applyNodeStatusBatch(batch, error), sqlstatus::kStoreFailure);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(kNodeStatusLockWaitMs - 100));
  EXPECT_LT(waited, std::chrono::milliseconds(kNodeStatusLockWaitMs + 2000));
  EXPECT_NE(error.find("none of the 2 updates"), std::string::npos) << error;
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  ASSERT_EQ(store->applyNodeStatusBatch(batch, error), sqlstatus::kOk) << error;
  std::vector<std::vector<std::string>> rows;
  ASSERT_EQ(runToEnd(*store, "SELECT NODE FROM Q7SRV.INODESTS WHERE NODE LIKE 'G*';", rows, error),
            sqlstatus::kOk);
  EXPECT_EQ(rows.size(), 2u);

  Error openError;
  auto other = PostgresStore::open(db_.url(), openError);
  ASSERT_TRUE(other) << openError;
  bool held = false;
  ASSERT_EQ(store->tryHeartbeatLock(held, error), sqlstatus::kOk) << error;
  EXPECT_TRUE(held);
  ASSERT_EQ(other->tryHeartbeatLock(held, error), sqlstatus::kOk) << error;
  EXPECT_FALSE(held);
  ASSERT_EQ(store->tryHeartbeatLock(held, error), sqlstatus::kOk);
  EXPECT_TRUE(held);
  // Given up, it can be taken by another, once (it is not counted twice).
  ASSERT_EQ(store->releaseHeartbeatLock(error), sqlstatus::kOk) << error;
  ASSERT_EQ(other->tryHeartbeatLock(held, error), sqlstatus::kOk) << error;
  EXPECT_TRUE(held);
  ASSERT_EQ(other->releaseHeartbeatLock(error), sqlstatus::kOk) << error;
  ASSERT_EQ(store->tryHeartbeatLock(held, error), sqlstatus::kOk);
  EXPECT_TRUE(held);
  store.reset();  // its connection ends, and the lock with it (once the server sees it)
  held = false;
  for (int i = 0; i < 100 && !held; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 0 : 20));
    ASSERT_EQ(other->tryHeartbeatLock(held, error), sqlstatus::kOk) << error;
  }
  EXPECT_TRUE(held);
}

}  // namespace
}  // namespace vxrhost
