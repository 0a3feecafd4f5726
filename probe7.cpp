/*
 * Opens one ODBC connection with the connection string from the first argument and prints the
 * return code, the seconds it took and the diagnostic records.
 */
#include <sql.h>
#include <sqlext.h>
#include <cstdio>
#include <chrono>
SQLHENV env;
int main(int argc,char**argv){ SQLAllocHandle(SQL_HANDLE_ENV,0,&env); SQLSetEnvAttr(env,SQL_ATTR_ODBC_VERSION,(void*)SQL_OV_ODBC3,0);
 // The timeout has to be set before SQLDriverConnect, the call whose duration it limits.
 SQLHDBC d; SQLAllocHandle(SQL_HANDLE_DBC, env,&d); printf("lt %d\n", SQLSetConnectAttr(d,SQL_ATTR_LOGIN_TIMEOUT,(void*)2,0));
 auto t0=std::chrono::steady_clock::now(); SQLRETURN rc=SQLDriverConnect(d,0,(SQLCHAR*)argv[1],SQL_NTS,0,0,0,SQL_DRIVER_NOPROMPT);
 printf("rc %d after %.2f\n",rc,std::chrono::duration<double>(std::chrono::steady_clock::now()-t0).count());
 SQLCHAR st[6]; SQLINTEGER n; SQLCHAR m[1024]; SQLSMALLINT l; for(int i=1;SQLGetDiagRec(SQL_HANDLE_DBC,d,i,st,&n,m,1024,&l)==SQL_SUCCESS;i++) printf("   diag %s %d %s\n",st,(int)n,m);}
