/*
  KorvitanDemo: a small, invented ERP database for the simulator, the demo and the ODBC tests.
  Run as the administrator; the simulator loads it into its one database, so no USE here.

  Logins (password = login name):
    demo     employee 1 "Jana Dvořáková": TabUserCfg row, settings row (_KodCinnosti 0, info window
             allowed and shown automatically, reminders after 30 and 15 minutes)
    novak    employee 2 "Petr Novák": TabUserCfg row, settings row (_KodCinnosti 1, info window off,
             always on top, reminders off)
    svoboda  employee 3: no TabUserCfg row and no settings row (the first save inserts it)
    host     no employee record; a TabUserCfg row whose FullName is NULL
  Employee 4 has left the company and has no login.

  What the rows cover:
    orders     two open projects and a finished one; child orders of each project (NadrizenaZak),
               open and finished orders, orders without a project, with an inactive receiving
               organisation and without any; numbers 300/3001/30010 for exact-versus-prefix matching
    parts      usable manufactured parts, a blocked one, purchased material (Dilec 0);
               D-10 versus D-1000/D-1001 for exact-versus-prefix matching
    orgs       active and inactive (Stav), names with and without diacritics that differ only in
               accents (Šroubárna / Sroubarna), a name with an apostrophe, CisloOrg 10 versus 1010
    centres    flagged for booking (_promorvadel 1), flagged 0, NULL, and without a TabStrom_ext row
  The journal table GTabExtEvidenceUkolu is not created here: the program creates it on first start.
*/

CREATE LOGIN demo WITH PASSWORD = N'demo'
CREATE LOGIN novak WITH PASSWORD = N'novak'
CREATE LOGIN svoboda WITH PASSWORD = N'svoboda'
CREATE LOGIN host WITH PASSWORD = N'host'
GO

CREATE TABLE dbo.TabCisOrg (
  ID int NOT NULL PRIMARY KEY,
  CisloOrg int NOT NULL UNIQUE,
  Firma nvarchar(100) NOT NULL,
  Nazev nvarchar(100) NULL,
  Stav int NOT NULL
)

CREATE TABLE dbo.TabZakazka (
  ID int NOT NULL PRIMARY KEY,
  CisloZakazky nvarchar(15) NOT NULL UNIQUE,
  Nazev nvarchar(100) NOT NULL,
  JeProjekt bit NOT NULL,
  Ukonceno bit NOT NULL,
  NadrizenaZak nvarchar(15) NULL,
  Prijemce int NULL
)

CREATE TABLE dbo.TabKmenZbozi (
  ID int NOT NULL PRIMARY KEY,
  SkupZbo nvarchar(3) NOT NULL,
  RegCis nvarchar(30) NOT NULL,
  Nazev1 nvarchar(100) NOT NULL,
  Dilec bit NOT NULL,
  Blokovano bit NOT NULL
)

CREATE TABLE dbo.TabStrom (
  ID int NOT NULL PRIMARY KEY,
  Cislo nvarchar(30) NOT NULL UNIQUE,
  Nazev nvarchar(100) NOT NULL
)

CREATE TABLE dbo.TabStrom_ext (
  ID int NOT NULL PRIMARY KEY,
  _promorvadel bit NULL
)

CREATE TABLE dbo.TabCisZam (
  ID int NOT NULL PRIMARY KEY,
  Prijmeni nvarchar(50) NOT NULL,
  Jmeno nvarchar(50) NOT NULL,
  LoginId nvarchar(128) NULL
)

CREATE TABLE dbo.TabCisZam_Ext (
  ID int NOT NULL PRIMARY KEY,
  _KodCinnosti int NULL,
  _InfoPovolit bit NULL,
  _InfoZobrAutomaticky bit NULL,
  _InfoAlwaysOnTop bit NULL,
  _VarovaniProdleva int NULL,
  _VarovaniVyberZakazky int NULL
)

CREATE TABLE dbo.TabUserCfg (
  LoginName nvarchar(128) NOT NULL PRIMARY KEY,
  FullName nvarchar(100) NULL
)
GO

INSERT INTO TabCisOrg (ID, CisloOrg, Firma, Nazev, Stav) VALUES
  (1, 1001, N'Strojírny Kroměříž a.s.', N'Strojírny Kroměříž', 0),
  (2, 1002, N'Žďárské dopravníky s.r.o.', N'Žďárské dopravníky', 0),
  (3, 1003, N'Elektro Šťastný s.r.o.', N'Elektro Šťastný', 0),
  (4, 1004, N'Čerpadla Hranice a.s.', N'Čerpadla Hranice', 1),
  (5, 1005, N'Šroubárna Beneš s.r.o.', N'Šroubárna Beneš', 0),
  (6, 1006, N'Sroubarna Export GmbH', N'Sroubarna Export', 0),
  (7, 1007, N'D''Agostino Stavby s.r.o.', N'D''Agostino Stavby', 0),
  (8, 1010, N'Dřevo Úpice v.o.s.', N'Dřevo Úpice', 0),
  (9, 1011, N'Kovo Třebíč, družstvo', N'Kovo Třebíč', 2),
  (10, 10, N'Obchodní dům Říčany a.s.', N'OD Říčany', 0),
  (11, 2001, N'Ústav jaderného výzkumu Řež', NULL, 0)

INSERT INTO TabZakazka (ID, CisloZakazky, Nazev, JeProjekt, Ukonceno, NadrizenaZak, Prijemce) VALUES
  (1, N'P-100', N'Modernizace lisovny Kroměříž', 1, 0, NULL, 1001),
  (2, N'P-200', N'Dodávka dopravníků Žďár', 1, 0, NULL, 1002),
  (3, N'P-090', N'Rekonstrukce kotelny (ukončeno)', 1, 1, NULL, 1004),
  (10, N'100', N'Lisovací nástroj – revize', 0, 0, N'P-100', 1001),
  (11, N'101', N'Hydraulika lisu LH-250', 0, 0, N'P-100', 1001),
  (12, N'102', N'Elektroinstalace haly B', 0, 0, N'P-100', 1003),
  (13, N'103', N'Zkušební provoz lisovny', 0, 1, N'P-100', 1001),
  (20, N'200', N'Pásový dopravník PD-12', 0, 0, N'P-200', 1002),
  (21, N'201', N'Montáž dopravníků u zákazníka', 0, 1, N'P-200', 1002),
  (22, N'202', N'Školení obsluhy dopravníků', 0, 0, N'P-200', NULL),
  (30, N'300', N'Servis čerpadel', 0, 0, NULL, 1004),
  (31, N'3001', N'Údržba strojního parku', 0, 0, NULL, NULL),
  (32, N'30010', N'Oprava střechy skladu', 0, 0, NULL, 1010),
  (33, N'310', N'Výroba spojovacího materiálu', 0, 0, NULL, 1005),
  (34, N'320', N'Stavební úpravy dílny', 0, 0, NULL, 1007),
  (35, N'090-1', N'Výměna kotle K2', 0, 1, N'P-090', 1004)

INSERT INTO TabKmenZbozi (ID, SkupZbo, RegCis, Nazev1, Dilec, Blokovano) VALUES
  (1, N'100', N'D-1000', N'Rám lisu LH-250', 1, 0),
  (2, N'100', N'D-1001', N'Píst hydraulický Ø 80', 1, 0),
  (3, N'100', N'D-1002', N'Deska upínací (nahrazeno D-1003)', 1, 1),
  (4, N'100', N'D-1003', N'Deska upínací zesílená', 1, 0),
  (5, N'110', N'D-2000', N'Buben hnací PD-12', 1, 0),
  (6, N'110', N'D-2001', N'Válec napínací', 1, 0),
  (7, N'120', N'D-10', N'Čep kloubu', 1, 0),
  (8, N'200', N'M-0001', N'Plech 2 mm S235', 0, 0),
  (9, N'200', N'M-0002', N'Šroub M8×25 DIN 933', 0, 0),
  (10, N'200', N'M-0003', N'Matice M8 (blokováno)', 0, 1)

INSERT INTO TabStrom (ID, Cislo, Nazev) VALUES
  (1, N'100', N'Vedení společnosti'),
  (2, N'200', N'Konstrukce'),
  (3, N'210', N'Technologie'),
  (4, N'300', N'Výroba – lisovna'),
  (5, N'310', N'Výroba – montáž'),
  (6, N'400', N'Sklad'),
  (7, N'500', N'Servis a údržba')

INSERT INTO TabStrom_ext (ID, _promorvadel) VALUES
  (1, 0),
  (2, 1),
  (3, 1),
  (4, 1),
  (5, NULL),
  (7, 1)

INSERT INTO TabCisZam (ID, Prijmeni, Jmeno, LoginId) VALUES
  (1, N'Dvořáková', N'Jana', N'demo'),
  (2, N'Novák', N'Petr', N'novak'),
  (3, N'Svoboda', N'Jiří', N'svoboda'),
  (4, N'Dostálová', N'Marie', NULL)

INSERT INTO TabCisZam_Ext (ID, _KodCinnosti, _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, _VarovaniProdleva, _VarovaniVyberZakazky) VALUES
  (1, 0, 1, 1, 0, 30, 15),
  (2, 1, 0, 0, 1, 0, 0),
  (4, 0, 0, 0, 0, 0, 0)

INSERT INTO TabUserCfg (LoginName, FullName) VALUES
  (N'demo', N'Jana Dvořáková'),
  (N'novak', N'Petr Novák'),
  (N'host', NULL)
GO
