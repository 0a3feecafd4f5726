-- The archive tables of the program's default settings and the upsert functions of
-- asynchronous values, for PostgreSQL. Installed by scripts/archive-pg.sh, which puts the
-- schema's name where @SCHEMA@ stands. Names are unquoted, as the program writes them.
--
-- Tables (the default names and columns of the archive settings: rows keyed by the
-- variable's name, times as timestamps):
--   ARCHIVE   values                  TIME, ID_PARAM, VALUE, VALIDITY
--   ARCHSYN   time marks              TIME, ID_PARAM, ID_STATION
--   ARCHASYN  asynchronous values     TIME, ID_PARAM, VALUE, VALIDITY
--   ARCHIV_S  events                  TIME, ID_TAG_ID_EVENT, TEXT, TYPE, STATUS, ID_COMPUTER, TIME_RISE
-- Each value table has the index XAK1<table> on ID_PARAM, TIME.
--
-- Functions: one per table layout of asynchronous values, named as the program looks them
-- up. Each writes a value for its variable and time into ARCHASYN: it changes the row that
-- is there, or adds one. The program calls ASYN_UPSERT_H (binary records) and
-- ASYN_UPSERT_DI (timestamps, rows keyed by number); for the other layouts it updates and
-- inserts itself and only looks the functions up. A function works on an ARCHASYN of its own
-- layout.

-- A second installation keeps what is there without a notice for each object.
SET client_min_messages = warning;

CREATE SCHEMA IF NOT EXISTS @SCHEMA@;

CREATE TABLE IF NOT EXISTS @SCHEMA@.ARCHIVE (
    TIME timestamp,
    ID_PARAM varchar(38),
    VALUE double precision,
    VALIDITY smallint
);
CREATE INDEX IF NOT EXISTS XAK1ARCHIVE ON @SCHEMA@.ARCHIVE (ID_PARAM asc, TIME asc);

CREATE TABLE IF NOT EXISTS @SCHEMA@.ARCHSYN (
    TIME timestamp,
    ID_PARAM varchar(38),
    ID_STATION integer
);
CREATE INDEX IF NOT EXISTS XAK1ARCHSYN ON @SCHEMA@.ARCHSYN (ID_PARAM asc, TIME asc);

CREATE TABLE IF NOT EXISTS @SCHEMA@.ARCHASYN (
    TIME timestamp,
    ID_PARAM varchar(38),
    VALUE double precision,
    VALIDITY smallint
);
CREATE INDEX IF NOT EXISTS XAK1ARCHASYN ON @SCHEMA@.ARCHASYN (ID_PARAM asc, TIME asc);

CREATE TABLE IF NOT EXISTS @SCHEMA@.ARCHIV_S (
    TIME timestamp,
    ID_TAG_ID_EVENT varchar(2049),
    TEXT varchar(2049),
    TYPE smallint,
    STATUS smallint,
    ID_COMPUTER integer,
    TIME_RISE timestamp
);

-- Binary records: every argument is the column's bytes, numbers most significant byte first
-- (time in seconds, variable number, value as a single-precision float, validity byte).
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_H(p_time bytea, p_id bytea, p_value bytea, p_validity bytea)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Timestamps, rows keyed by the variable's name.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_DN(p_time timestamp, p_id varchar, p_value double precision,
                                                  p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Timestamps, rows keyed by the variable's number.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_DI(p_time timestamp, p_id integer, p_value double precision,
                                                  p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Times in milliseconds, rows keyed by the variable's name.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_XSN(p_time double precision, p_id varchar,
                                                   p_value double precision, p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Times in milliseconds, rows keyed by the variable's number.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_XSI(p_time double precision, p_id integer,
                                                   p_value double precision, p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Times in seconds, rows keyed by the variable's name.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_SN(p_time integer, p_id varchar, p_value double precision,
                                                  p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;

-- Times in seconds, rows keyed by the variable's number.
CREATE OR REPLACE FUNCTION @SCHEMA@.ASYN_UPSERT_SI(p_time integer, p_id integer, p_value double precision,
                                                  p_validity smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    UPDATE @SCHEMA@.ARCHASYN SET VALUE = p_value, VALIDITY = p_validity WHERE TIME = p_time AND ID_PARAM = p_id;
    IF NOT FOUND THEN
        INSERT INTO @SCHEMA@.ARCHASYN (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (p_time, p_id, p_value, p_validity);
    END IF;
END;
$$;
