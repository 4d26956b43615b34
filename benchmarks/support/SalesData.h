#pragma once

#include <QString>

class TDB;

// The data of the pivot and export benchmarks: a copy of the shipped database with CUST (1,000 customers named
// "Клиент N") and SALE (1,000,000 sales: a mandatory link to a customer, a date over three years, a sum and a
// note), built once in bench-data and kept between runs.
namespace SalesData {

constexpr int Sales = 1000000;
constexpr int Customers = 1000;

// The database's path (built when missing or older).
QString Path();
// Opens it as DB() with the catalog and the administrator's rights loaded, as after a login.
void Open(TDB &ADB);

} // namespace SalesData
