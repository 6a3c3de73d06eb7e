0SELECT 'it''s' /* comment */ , 7/2, -- line
 USER FROM DUAL