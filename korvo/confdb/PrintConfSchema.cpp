// Prints the statements that create the project database's schema, for a database the program
// does not make itself (scripts/confdb-pg.sh runs them through psql).
//   korvoconfdb postgresql|sqlite
#include "korvo/repository/ConfSchema.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "postgresql") != 0 && std::strcmp(argv[1], "sqlite") != 0))
    {
        std::fprintf(stderr, "usage: %s postgresql|sqlite\n", argv[0]);
        return 2;
    }
    const ConfDialect dialect = std::strcmp(argv[1], "sqlite") == 0 ? ConfDialect::SQLite : ConfDialect::PostgreSQL;
    for (const std::string& statement : ConfSchemaStatements(dialect))
        std::printf("%s;\n", statement.c_str());
    return 0;
}
