-- Logins for the protocol tests (fake engine and real engine alike).
CREATE LOGIN demo WITH PASSWORD = N'demo'
CREATE LOGIN novak WITH PASSWORD = N'novak'
CREATE LOGIN tester WITH PASSWORD = N'Heslo-ěšč'
GO
